# Writes the header of the build's version and time (shell/buildinfo.cpp includes it); run by the
# build whenever a source of the program changes: cmake -DOUT=<header> -DVERSION=<version> -P this.
string(TIMESTAMP _now "%Y-%m-%d %H:%M:%S")
file(WRITE "${OUT}" "#define KAVREL_VERSION \"${VERSION}\"\n#define KAVREL_BUILD_TIME \"${_now}\"\n")
