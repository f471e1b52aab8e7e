// The one conversion between a script's file or folder text and a host path.
//
// Scripts name files in Windows-1252 (or in UTF-8, when a play list written by a Linux
// program hands them a name), with "\" or "/" between folders, in any letter case. Host
// paths are the bytes the file system holds, normally UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace host::fs {

// A script's text as a host path:
// - a leading "~" (alone, or before a separator) is the home folder;
// - both "/" and "\" separate folders (scripts were written for Windows);
// - each component is converted from Windows-1252 to UTF-8, unless it already is valid
//   UTF-8 with multi-byte sequences;
// - when the path does not exist as written, each component is looked up again in its
//   folder without regard to letter case (Windows-1252 case rules), and also against the
//   script form of each entry (FromHostPath), so that names handed out by FromHostPath
//   always open again. A component that is not found is kept as written, so new files
//   are created with the name the script gave.
std::string ToHostPath(std::string_view text);

// The same conversion without looking anything up: the path exactly as written.
std::string ToHostPathAsWritten(std::string_view text);

// A host file name or path as Windows-1252 text for the script, component by component.
// A component whose characters Windows-1252 can all show is converted; any other (a
// character Windows-1252 lacks, or bytes that are not UTF-8 at all) keeps its bytes as
// they are, so that ToHostPath finds the same entry again.
std::string FromHostPath(std::string_view hostPath);

// The host path with its last component replaced by name (a host name).
std::string ReplaceLastComponent(std::string_view hostPath, std::string_view name);

// A desktop hands a program the files it opens as file URIs ("file:///home/a%20b.mp3",
// also "file://localhost/..."): the host path they name, percent-decoded.  Other texts
// (addresses of other schemes, plain paths) come back unchanged, and so does a file URI
// of another host or with a bad escape or an escaped zero byte.
std::string LocalPathOfFileUri(std::string_view text);

}  // namespace host::fs
