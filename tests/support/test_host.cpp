#include "support/test_host.h"

#include <atomic>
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

MemoryPicture::MemoryPicture(const std::string& hint, const std::vector<uint8_t>& bytes) {
  static std::atomic<int> counter{0};
  name_ = "memory:" + hint + "-" + std::to_string(counter++) + ".pict";
  static const uint8_t kNothing = 0;
  EXPECT_EQ(KernelRegisterMemoryFile(name_.c_str(), bytes.empty() ? &kNothing : bytes.data(),
                                     static_cast<int32_t>(bytes.size())),
            SUCCESS);
}

MemoryPicture::~MemoryPicture() { (void)KernelRegisterMemoryFile(name_.c_str(), nullptr, 0); }

OpenPicture::OpenPicture(const std::vector<uint8_t>& bytes, const std::string& hint)
    : file_(hint, bytes), handle_(KernelFileOpen(file_.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ)) {
  EXPECT_GE(handle_, 0) << "cannot open " << file_.name();
}

OpenPicture::~OpenPicture() {
  if (handle_ >= 0) KernelFileClose(handle_);
}

}  // namespace pict_test
