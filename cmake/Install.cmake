# Every installed path, in one place: `cmake --install` (with DESTDIR, as distributions build),
# and the Debian package and release archives that scripts/package.sh makes from that tree.
include(GNUInstallDirs)

# Hosts look for VST3 bundles in <prefix>/lib/vst3 on Linux (/usr/lib/vst3, /usr/local/lib/vst3),
# not in the multiarch library folder; and for presets of every user in the shared data folder.
set(QUORBY_INSTALL_VST3DIR "lib/vst3")
set(QUORBY_INSTALL_PRESETDIR "${CMAKE_INSTALL_DATADIR}/vst3/presets/Velmor/TarnhollowQuorby")
set(QUORBY_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/tarnhollow-quorby")

install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:TarnhollowQuorby_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION "${QUORBY_INSTALL_VST3DIR}")

if(QUORBY_BUILD_TOOLS)
    install(TARGETS quorby_render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(DIRECTORY "${QUORBY_PRESET_DIR}/" DESTINATION "${QUORBY_INSTALL_PRESETDIR}"
            FILES_MATCHING PATTERN "*.vstpreset")
    install(FILES docs/quorby-render.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    install(FILES packaging/quorby-render.bash-completion
            DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME quorby-render)
endif()

install(FILES README.md LICENSE resources/OFL-1.1.txt docs/guide.md docs/editor.png
        DESTINATION "${QUORBY_INSTALL_DOCDIR}")
install(DIRECTORY docs/guide DESTINATION "${QUORBY_INSTALL_DOCDIR}")
