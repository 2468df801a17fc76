#include "tests/detours/pe_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace hook_test {
namespace {

constexpr uint16_t k_machine_i386 = 0x14C;
constexpr uint32_t k_section_executes = 0x20000000;

uint32_t u16(const std::vector<uint8_t>& f, size_t at) {
    return at + 2 <= f.size() ? uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 : 0;
}

uint32_t u32(const std::vector<uint8_t>& f, size_t at) {
    return at + 4 <= f.size() ? u16(f, at) | u16(f, at + 2) << 16 : 0;
}

}  // namespace

bool PeImage::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
        error = "not an MZ file";
        return false;
    }
    const uint32_t pe = u32(file, 0x3C);
    if (u32(file, pe) != 0x00004550 || u16(file, pe + 4) != k_machine_i386) {
        error = "not an i386 PE file";
        return false;
    }
    const uint32_t section_count = u16(file, pe + 6);
    const uint32_t optional_size = u16(file, pe + 20);
    const uint32_t optional = pe + 24;
    if (u16(file, optional) != 0x10B) {
        error = "not a PE32 optional header";
        return false;
    }
    base_ = u32(file, optional + 28);
    const uint32_t image_size = u32(file, optional + 56);
    if (image_size == 0 || image_size > (256u << 20)) {
        error = "implausible image size";
        return false;
    }
    if (u32(file, optional + 92) > 0) {  // NumberOfRvaAndSizes: the export directory is first
        export_rva_ = u32(file, optional + 96);
        export_size_ = u32(file, optional + 100);
    }
    image_.assign(image_size, 0);
    sections_.clear();
    for (uint32_t i = 0; i < section_count; ++i) {
        const size_t header = optional + optional_size + 40 * i;
        if (header + 40 > file.size()) break;
        PeSection s;
        s.name.assign(reinterpret_cast<const char*>(&file[header]), 8);
        s.name.resize(std::min(s.name.find('\0'), s.name.size()));
        const uint32_t virtual_size = u32(file, header + 8);
        const uint32_t rva = u32(file, header + 12);
        const uint32_t raw_size = u32(file, header + 16);
        const uint32_t raw_at = u32(file, header + 20);
        s.executable = (u32(file, header + 36) & k_section_executes) != 0;
        if (rva >= image_size) continue;
        const uint32_t mapped =
            std::min({virtual_size != 0 ? virtual_size : raw_size, image_size - rva});
        const uint32_t copied =
            raw_at < file.size() ? std::min<uint32_t>({raw_size, mapped,
                                                       static_cast<uint32_t>(file.size() - raw_at)})
                                 : 0;
        std::copy_n(file.begin() + raw_at, copied, image_.begin() + rva);
        s.address = base_ + rva;
        s.size = mapped;
        sections_.push_back(s);
    }
    return true;
}

const PeSection* PeImage::section_at(uint32_t address) const {
    for (const PeSection& s : sections_) {
        if (address - s.address < s.size) return &s;
    }
    return nullptr;
}

size_t PeImage::read(uint32_t address, std::span<uint8_t> out) {
    const PeSection* s = section_at(address);
    if (s == nullptr) return 0;
    const size_t count = std::min<size_t>(out.size(), s->address + s->size - address);
    std::copy_n(image_.begin() + (address - base_), count, out.begin());
    return count;
}

std::vector<uint32_t> PeImage::exported_code() const {
    std::vector<uint32_t> functions;
    if (export_rva_ == 0 || export_rva_ + 40 > image_.size()) return functions;
    const uint32_t count = u32(image_, export_rva_ + 20);
    const uint32_t table = u32(image_, export_rva_ + 28);
    for (uint32_t i = 0; i < count && table + 4 * i + 4 <= image_.size(); ++i) {
        const uint32_t rva = u32(image_, table + 4 * i);
        if (rva == 0 || rva - export_rva_ < export_size_) continue;  // unused, or a forwarder
        const PeSection* s = section_at(base_ + rva);
        if (s != nullptr && s->executable) functions.push_back(base_ + rva);
    }
    std::sort(functions.begin(), functions.end());
    functions.erase(std::unique(functions.begin(), functions.end()), functions.end());
    return functions;
}

}  // namespace hook_test
