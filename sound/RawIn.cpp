// RawIn loading, normalising and seeking.
#include "sound/RawIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Resources.h"

RawIn::RawIn(const std::string& resourceName)
{
    open(resourceName, true);
}

RawIn::~RawIn()
{
    close();
}

void RawIn::close()
{
    if (source_) {
        memClose(source_);
        source_ = nullptr;
    }
    finished_ = true;
}

void RawIn::open(const std::string& resourceName, bool doNormalize)
{
    close();
    // Nothing of an earlier recording may be replayed if this one is missing.
    fileSize_ = 0;
    channels_ = 0;
    time_ = 0.0;
    const auto bytes = findResource(resourceName);
    // A missing or empty resource is no error: the reader just stays silent.
    if (!bytes || bytes->size == 0 || !bytes->data)
        return;

    source_ = memOpen(bytes->data, static_cast<std::uint32_t>(bytes->size));
    if (!source_)
        handleError("RawIn: Could not open or find file (" + resourceName + ").",
                    stk::StkError::FILE_NOT_FOUND);

    readRawInfo(source_->size);
    if (fileSize_ == 0) {
        close();
        handleError("RawIn: File (" + resourceName + ") data size is zero!",
                    stk::StkError::FILE_ERROR);
    }

    const std::size_t needed = (static_cast<std::size_t>(fileSize_) + 1) * channels_;
    if (data_.size() < needed)
        data_.resize(needed);
    if (lastOutput_.size() < channels_)
        lastOutput_.resize(channels_);

    if (std::fmod(rate_, 1.0) != 0.0)
        interpolate_ = true;

    reset();
    readData(0);
    if (doNormalize)
        normalize();
    finished_ = false;
}

void RawIn::readRawInfo(std::uint32_t byteCount)
{
    fileSize_ = byteCount / 2;
    channels_ = 1;
    rate_ = 22050.0 / stk::Stk::sampleRate();
    interpolate_ = false;
}

void RawIn::readData(unsigned long)
{
    const std::size_t count = static_cast<std::size_t>(fileSize_) * channels_;
    // The raw bytes land in the front of the sample buffer and are widened in place
    // from the back, so no second buffer is needed.
    auto* raw = reinterpret_cast<unsigned char*>(data_.data());
    if (memSeek(source_, 0) != 0 || memRead(raw, 2, count, source_) != count) {
        close();
        fileSize_ = 0;
        handleError("RawIn: Error reading file data.", stk::StkError::FILE_ERROR);
    }
    for (std::size_t k = count; k-- > 0;) {
        const auto value = static_cast<std::int16_t>((raw[2 * k] << 8) | raw[2 * k + 1]);
        data_[k] = static_cast<double>(value);
    }
    for (std::uint32_t j = 0; j < channels_; ++j)
        data_[count + j] = data_[count - channels_ + j];
    memClose(source_);
    source_ = nullptr;
}

void RawIn::reset()
{
    time_ = 0.0;
    std::fill(lastOutput_.begin(), lastOutput_.end(), 0.0);
    finished_ = fileSize_ == 0;
}

void RawIn::normalize()
{
    normalize(1.0);
}

void RawIn::normalize(double peak)
{
    const std::size_t count = static_cast<std::size_t>(fileSize_) * channels_;
    double m = 0.0;
    for (std::size_t k = 0; k < count; ++k)
        m = std::max(m, std::fabs(data_[k]));
    if (!(m > 0.0))
        return;
    const double scale = (1.0 / m) * peak;
    for (std::size_t k = 0; k < count + channels_; ++k)
        data_[k] *= scale;
}

void RawIn::addTime(double frames)
{
    time_ += frames;
    // A NaN goes back to the start with the moves before it: kept, it would make the
    // next tick's index undefined and the reader never finish.
    if (!(time_ >= 0.0))
        time_ = 0.0;
    if (time_ >= fileSize_) {
        time_ = fileSize_;
        finished_ = true;
    }
}

double* RawIn::tick(double* vector, unsigned int size)
{
    for (unsigned int i = 0; i < size; ++i)
        vector[i] = tick();
    return vector;
}

double* RawIn::tickFrame(double* vector, unsigned int frames)
{
    for (unsigned int i = 0; i < frames; ++i) {
        tickFrame();
        for (std::uint32_t j = 0; j < channels_; ++j)
            vector[i * channels_ + j] = lastOutput_[j];
    }
    return vector;
}
