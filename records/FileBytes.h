#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A data file's bytes as the program last read or wrote them. A write formats them into a string; a load
// reads them into a buffer it does not fill first: a rich file runs to megabytes, and zeroing them before
// the read costs about a tenth of the load. Either way they are handed on by move, never copied.
class FileBytes
{
public:
    FileBytes() = default;
    explicit FileBytes(std::string text)
        : m_text(std::move(text))
    { }
    // The buffer's first size bytes.
    FileBytes(std::unique_ptr<char[]> buffer, std::size_t size)
        : m_buffer(std::move(buffer))
        , m_size(size)
    { }

    std::string_view view() const
    {
        return m_buffer ? std::string_view(m_buffer.get(), m_size) : std::string_view(m_text);
    }
    std::size_t size() const { return view().size(); }

private:
    std::string m_text;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_size = 0;
};
