// Little-endian values in bytes: every binary file of the program (the
// database records, the project file, the colour file) stores its integers
// and reals so, whatever the machine's own order.  Reals are IEEE single
// precision; logicals are stored with every bit set for true and read as true
// when the lowest bit is set.
//
// PutLe and GetLe work at a given position of a record image; ByteWriter
// appends values one after another and ByteReader reads them so.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline void PutLe16(std::uint8_t* to, std::uint16_t v)
{
    to[0] = static_cast<std::uint8_t>(v & 0xFF);
    to[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(std::uint8_t* to, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        to[k] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

inline std::uint16_t GetLe16(const std::uint8_t* from)
{
    return static_cast<std::uint16_t>(from[0] | (from[1] << 8));
}

inline std::uint32_t GetLe32(const std::uint8_t* from)
{
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k)
        u |= static_cast<std::uint32_t>(from[k]) << (8 * k);
    return u;
}

inline std::uint32_t FloatBits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float FloatFromBits(std::uint32_t u) { return std::bit_cast<float>(u); }

// Appends values one after another to a byte string.
class ByteWriter {
public:
    void I1(int v) { bytes_ += static_cast<char>(static_cast<std::uint8_t>(v)); }
    void I2(int v)
    {
        std::uint8_t b[2];
        PutLe16(b, static_cast<std::uint16_t>(v));
        bytes_.append(reinterpret_cast<const char*>(b), 2);
    }
    void I4(std::int32_t v)
    {
        std::uint8_t b[4];
        PutLe32(b, static_cast<std::uint32_t>(v));
        bytes_.append(reinterpret_cast<const char*>(b), 4);
    }
    void R4(float v) { I4(static_cast<std::int32_t>(FloatBits(v))); }
    void L4(bool v) { I4(v ? -1 : 0); }
    void L1(bool v) { I1(v ? -1 : 0); }
    void Text(std::string_view t) { bytes_.append(t); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Reads values one after another from a byte string; a value the bytes do not
// hold wholly fails, and every later read fails too, so the fields the bytes
// lack keep their values.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    bool Ok() const { return ok_; }
    bool Skip(std::size_t n) { return Take(n) != nullptr; }
    bool I1(std::int8_t& v)
    {
        const std::uint8_t* p = Take(1);
        if (p)
            v = static_cast<std::int8_t>(p[0]);
        return p != nullptr;
    }
    bool I2(std::int16_t& v)
    {
        const std::uint8_t* p = Take(2);
        if (p)
            v = static_cast<std::int16_t>(GetLe16(p));
        return p != nullptr;
    }
    bool I4(std::int32_t& v)
    {
        const std::uint8_t* p = Take(4);
        if (p)
            v = static_cast<std::int32_t>(GetLe32(p));
        return p != nullptr;
    }
    bool R4(float& v)
    {
        const std::uint8_t* p = Take(4);
        if (p)
            v = FloatFromBits(GetLe32(p));
        return p != nullptr;
    }
    bool L4(bool& v)
    {
        const std::uint8_t* p = Take(4);
        if (p)
            v = (p[0] & 1) != 0;
        return p != nullptr;
    }
    bool L1(bool& v)
    {
        const std::uint8_t* p = Take(1);
        if (p)
            v = (p[0] & 1) != 0;
        return p != nullptr;
    }

private:
    const std::uint8_t* Take(std::size_t n)
    {
        if (!ok_ || n > bytes_.size() - pos_) {
            ok_ = false;
            return nullptr;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes_.data()) + pos_;
        pos_ += n;
        return p;
    }
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace platform
