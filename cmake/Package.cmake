# The Debian package of the program: `cpack -G DEB` in the release build's folder makes
# talvora_<version>_<arch>.deb from the install rules (the program, its shipped files, the desktop
# entry, icons and AppStream metadata), installed under /usr.

set(CPACK_PACKAGE_NAME talvora)
set(CPACK_PACKAGE_VENDOR "Oskenwald")
set(CPACK_PACKAGE_CONTACT "Oskenwald <oskenwald@talvora.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://talvora.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess program with a graphical board, a console and engine modes")
set(CPACK_PACKAGE_DESCRIPTION
    "Talvora plays chess against you on a graphical board, with fourteen playing levels, clocks, \
hints, take-backs, board editing, and the review of a game with its mistakes marked and a live \
analysis of any position. Games are saved and read as standard PGN.\n\
The same program is a text console for play and engine tests, and a chess engine for XBoard \
and UCI hosts (talvora xboard, talvora uci).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links are found by dpkg-shlibdeps; the plugins Qt loads at run time
# are not: the platform plugins (X11, Wayland). Qt's own translations give the buttons of its
# boxes and file choosers the desktop's language, as the window's own texts have it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TALVORA_GUI)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard, polyglot")

include(CPack)
