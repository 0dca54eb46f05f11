# What a desktop system looks for beside the programs (icons in several sizes, the POV-Ray
# file type, the AppStream description, the manual pages), and the Debian package that
# `make package` builds with CPack from the installed tree.
#
# Included from CMakeLists.txt after the programs, the desktop entry and the scalable icon
# have their install rules.

include(GNUInstallDirs)

set(POLYKNIT_SCREENSHOT_URL "https://polyknit.users.invalid/docs/screenshot.png" CACHE STRING
    "Where software centres fetch the window's screenshot (docs/screenshot.png) from")

set(share_out ${CMAKE_BINARY_DIR}/share)
set(share_outputs)

# ---- icons: PNGs rendered from the scalable icon ----------------------------------------
# Desktops without an SVG loader, and some lists of applications, only take fixed sizes.
set(POLYKNIT_ICON_SIZES 16 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    foreach(size ${POLYKNIT_ICON_SIZES})
        set(png ${share_out}/icons/${size}x${size}/polyknit.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${share_out}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png
                    --output=${png} ${CMAKE_SOURCE_DIR}/share/polyknit.svg
            DEPENDS ${CMAKE_SOURCE_DIR}/share/polyknit.svg
            COMMENT "Rendering the ${size}x${size} icon"
            VERBATIM)
        list(APPEND share_outputs ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
else()
    message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): "
                    "only the scalable icon is installed")
endif()

# ---- manual pages: the version filled in, compressed as Debian installs them --------------
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(page polyknit.1 polyknit-convert.1)
    configure_file(${CMAKE_SOURCE_DIR}/share/man/${page}.in ${share_out}/man/configured/${page} @ONLY)
    set(gz ${share_out}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E copy ${share_out}/man/configured/${page} ${share_out}/man/${page}
        # -n: no name or time stamp inside, so the same page gives the same bytes.
        COMMAND ${GZIP_PROGRAM} -9nf ${share_out}/man/${page}
        DEPENDS ${share_out}/man/configured/${page}
        VERBATIM)
    list(APPEND share_outputs ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

add_custom_target(polyknit_share ALL DEPENDS ${share_outputs})

# ---- the file type and the AppStream description ----------------------------------------
install(FILES ${CMAKE_SOURCE_DIR}/share/mime/polyknit.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${CMAKE_SOURCE_DIR}/share/invalid.users.polyknit.metainfo.xml.in
               ${share_out}/invalid.users.polyknit.metainfo.xml @ONLY)
install(FILES ${share_out}/invalid.users.polyknit.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- the Debian package ------------------------------------------------------------------
# dpkg's triggers of shared-mime-info, desktop-file-utils, the icon theme and man-db update
# their caches when the package is installed or removed, so it needs no scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polyknit)
set(CPACK_PACKAGE_VENDOR "The Polyknit authors")
set(CPACK_PACKAGE_CONTACT "The Polyknit authors <polyknit@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "POV-Ray mesh converter: smooth triangles into one mesh2 object")
# Lines of the long description as dpkg shows them: under 80 columns, wrapped by hand.
set(CPACK_PACKAGE_DESCRIPTION [[
Polyknit turns the triangle meshes of a POV-Ray scene into one mesh2 object.
It finds every mesh built from smooth_triangle entries in a scene or include
file, lists the meshes with their face counts and shows them as a wireframe
that can be turned, also in perspective. Meshes can be left out and given
texture names; the written mesh2 object stores every distinct vertex and
normal once, and can come with a default scene so that it renders on its own.

The package holds the window, polyknit, and the command-line converter,
polyknit-convert.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # polyknit_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, and
# without them the window does not start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The written files are for POV-Ray to render.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "povray")
set(CPACK_STRIP_FILES ON)
include(CPack)
