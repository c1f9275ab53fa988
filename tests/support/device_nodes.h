#pragma once

#include <string>

// Nodes of the system's null, zero and full devices made inside a scratch
// folder, so that tests that need a device never open the system's own
// entries under /dev. Making a node takes privilege, and Windows has no
// device nodes; where none can be made the tests that need one are skipped.
namespace testing_support {

enum class TDevice { Null, Zero, Full };

// Makes a node of device at path; false when the system refuses.
bool MakeDeviceNode(const std::string& path, TDevice device);

bool IsCharacterDevice(const std::string& path);

}  // namespace testing_support
