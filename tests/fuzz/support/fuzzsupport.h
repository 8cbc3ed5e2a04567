#pragma once
// What the fuzz targets share: a scratch folder, input written to a file, and the stand-in of the
// outside libraries (fuzzpeer.cpp), which answers every call with the current input.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// A folder of this run, removed at exit.
QString scratchFolder();
// Writes the bytes into the scratch folder under that name; returns the path.
QString writeFile(const QString& name, const QByteArray& bytes);
// The input as the stand-in library will hand it out.
void setPeerInput(const uint8_t* data, size_t size);
// The stand-in library file as built.
QString peerPath();
// A folder holding the stand-in under the given library file name (made once per name).
QString peerFolderAs(const QString& libraryFileName);
// Aborts, so the fuzzer records the input, when a reader's promise is broken.
void check(bool ok, const char* what);

}  // namespace fuzz
