// A 32-bit PE file laid out as the loader would map it, for sweeping real code with the hook
// layer: its sections at their addresses, its exported functions, and CodeMemory reads over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/detours/code_memory.h"

namespace hook_test {

// One section of the image: where it is and whether it holds code.
struct PeSection {
    std::string name;
    uint32_t address = 0;  // image base + RVA
    uint32_t size = 0;     // bytes mapped from the file
    bool executable = false;
};

// An i386 PE image read from a file; read() sees the mapped sections only, each up to its end,
// as a process's VirtualQuery region would be. Writing and allocating are not offered.
class PeImage final : public hook::CodeMemory {
public:
    // Loads `path`; false (with `error` set) when it is not a readable i386 PE file.
    bool load(const std::string& path, std::string& error);

    uint32_t base() const { return base_; }
    const std::vector<PeSection>& sections() const { return sections_; }
    // Addresses of the exported functions that lie in executable sections, each once.
    std::vector<uint32_t> exported_code() const;

    size_t read(uint32_t address, std::span<uint8_t> out) override;
    uint32_t allocate_executable(uint32_t) override { return 0; }
    void free_executable(uint32_t) override {}
    hook::LONG make_writable(uint32_t, uint32_t, uint32_t&) override { return 5; }
    hook::LONG restore(uint32_t, uint32_t, uint32_t) override { return 5; }
    void write(uint32_t, std::span<const uint8_t>) override {}
    void write_atomic8(uint32_t, std::span<const uint8_t, 8>) override {}
    void flush(uint32_t, uint32_t) override {}
    hook::LONG suspend_other_threads() override { return 5; }
    hook::LONG move_threads(uint32_t, uint32_t) override { return 5; }
    void resume_threads() override {}

private:
    const PeSection* section_at(uint32_t address) const;

    uint32_t base_ = 0;
    std::vector<uint8_t> image_;  // SizeOfImage bytes from the base
    std::vector<PeSection> sections_;
    uint32_t export_rva_ = 0;
    uint32_t export_size_ = 0;
};

}  // namespace hook_test
