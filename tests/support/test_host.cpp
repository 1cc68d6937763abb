#include "support/test_host.h"

#include <cstdlib>

namespace pict_test {

std::string LibraryPath(const std::string& fileName) { return std::string(PICT_TEST_LIB_DIR) + "/" + fileName; }
std::string ProgramPath(const std::string& name) { return std::string(PICT_TEST_BIN_DIR) + "/" + name; }

const FilterModule& Filter() {
  static FilterModule filter = [] {
    FilterModule module{};
    char error[512] = {};
    const std::string path = LibraryPath("libpictfilter.so");
    if (KernelOpenFilter(path.c_str(), &module, error, sizeof error) != SUCCESS) {
      ADD_FAILURE() << "cannot open the filter " << path << ": " << error;
      std::abort();
    }
    return module;
  }();
  return filter;
}

KernelLeakCheck::KernelLeakCheck() : blocks_(KernelLiveBlockCount()), handles_(KernelOpenHandleCount()) {
  KernelDisarmFaults();
}

KernelLeakCheck::~KernelLeakCheck() {
  KernelDisarmFaults();
  Check();
}

void KernelLeakCheck::Check() const {
  EXPECT_EQ(KernelLiveBlockCount(), blocks_) << "kernel blocks left live";
  EXPECT_EQ(KernelOpenHandleCount(), handles_) << "kernel file handles left open";
}

}  // namespace pict_test
