#include "text/names.h"

#include "text/reserved_words.h"

namespace polyknit {

bool IsValidName(const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto a = static_cast<unsigned char>(name[i]);
        const bool digit = a >= '0' && a <= '9';
        const bool letter = (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z');
        if (!(digit || letter || a == '_')) return false;
        if (i == 0 && digit) return false;
    }
    // A reserved word cannot be declared: POV-Ray stops at it.
    return !IsReservedWord(name);
}

}  // namespace polyknit
