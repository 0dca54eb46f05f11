// The name rule of the program's identifiers: object names and texture names go into the
// output after "#declare " and inside "texture{...}", so they must be names POV-Ray declares.
#pragma once

#include <string>
#include <string_view>

namespace polyknit {

// Only 0-9, A-Z, a-z and "_", no digit first, not empty, and no reserved word of POV-Ray.
bool IsValidName(const std::string& name);

// The identifier of the texture text "texture { NAME }" (blanks around its parts allowed),
// or empty for any other texture.
std::string_view TextureIdentifier(std::string_view text);

// True for a whole texture text ("texture { pigment {...} }") among texture names: a triangle
// object's own texture in a union is kept so, where others are identifiers.
inline bool IsTextureText(std::string_view name) {
    return name.find('{') != std::string_view::npos;
}

// The identifier a texture of the file stands for: the texture itself where it is a bare
// identifier ("Gold"), NAME of "texture { NAME }", else (a whole texture text) empty.
inline std::string_view TextureName(std::string_view texture) {
    return IsTextureText(texture) ? TextureIdentifier(texture) : texture;
}

}  // namespace polyknit
