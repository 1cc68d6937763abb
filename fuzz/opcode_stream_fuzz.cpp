// The vector reader's opcode stream on its own: header, then NextOpcode until
// the end opcode or the first failure. Every opcode must move the file forward (so that a
// picture of many opcodes is read in time linear in its size), the data held
// must fit the buffer, and every byte of it is read.
//
// Control bytes, then the picture file:
//   0  fail the nth allocation (0: none)
//   1  make the nth read short (0: none)
#include "format/opcodes.h"
#include "fuzz/fuzz_support.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "platform/kernel/kernel.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 2;

bool IsStreamCode(int32_t code) {
  return code == SUCCESS || code == ERROR_FILE_READ || code == ERROR_INVALID_REQUEST || code == ERROR_NO_MEMORY;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_opcode_stream");
  {
    const MemoryPicture picture(input.Payload());
    const int32_t handle = KernelFileOpen(picture.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    Require(handle >= 0, "the in-memory picture opens");

    pict::OpcodeStream stream;
    {
      const ArmedFaults faults(input.Control(0), input.Control(1));
      pict::Status status = pict::OpenOpcodeStream(&stream, handle);
      if (status.ok()) status = pict::ReadOpcodeStreamHeader(&stream);
      int32_t position = pict::FilePosition(handle);
      uint32_t checksum = 0;
      while (status.ok()) {
        status = pict::NextOpcode(&stream);
        const int32_t next = pict::FilePosition(handle);
        Require(next >= position, "the stream never moves back");
        if (!status.ok()) {
          Require(IsStreamCode(status.code), "NextOpcode returns one of its codes");
          continue;
        }
        Require(next > position, "every opcode moves the file forward");
        position = next;
        Require(stream.opcode >= 0 && stream.opcode <= 0xFFFF, "an opcode is at most two bytes' value");
        Require(stream.opcode == 0x8200 || stream.quickTimeLength == 0, "only QuickTime's image notes its data");
        Require(stream.length >= 0 && stream.length <= stream.buffer.size(), "the data fits the buffer");
        Require(stream.length == 0 || stream.data != nullptr, "data is held in a buffer");
        for (int32_t i = 0; i < stream.length; ++i) checksum = checksum * 31 + stream.data[i];
        if (stream.opcode == pict::kOpEndOfPicture) break;
      }
      Require(IsStreamCode(status.code), "the stream returns one of its codes");
      volatile uint32_t sink = checksum;  // keeps the reads of the data
      (void)sink;
    }
    pict::ReleaseOpcodeStream(&stream);
    Require(stream.file == -1 && stream.data == nullptr, "a released stream holds nothing");
    KernelFileClose(handle);
  }
  leaks.Verify();
  return 0;
}
