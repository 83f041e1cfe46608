// RawIn: plays one embedded recording of headerless 16-bit big-endian mono samples at
// 22050 Hz, resampled to the system rate. Depends on STK's Stk (rate, error handler),
// the resource lookup and MemorySource.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <stk/Stk.h>

#include "common/MemorySource.h"

/// Decodes the whole resource once, normalises it and plays it back one tick at a time,
/// interpolating linearly when the rate ratio is not whole. A missing or empty resource
/// gives a silent reader that is finished for good.
class RawIn : public stk::Stk {
public:
    // Opens the named resource (letter case ignored) and normalises it to a peak of 1.
    explicit RawIn(const std::string& resourceName);
    ~RawIn() override;
    RawIn(const RawIn&) = delete;
    RawIn& operator=(const RawIn&) = delete;

    // Finds, decodes and optionally normalises the resource.
    void open(const std::string& resourceName, bool doNormalize);
    // Drops the memory source, if any, and marks the reader finished.
    void close();
    // Sets the format fields from the resource's byte count.
    void readRawInfo(std::uint32_t byteCount);
    // Rewinds to the start; a reader without data stays finished.
    void reset();
    // normalize(1.0).
    void normalize();
    // Scales the data so that its largest magnitude equals peak; silence is left alone.
    void normalize(double peak);
    // True once the play position has left the data, or when no data is loaded.
    bool isFinished() const { return finished_; }

    // Moves the play position by frames, kept within 0 and fileSize (NaN: back to 0).
    virtual void addTime(double frames);
    // The current frame's value (the mean over channels), 0.0 without data.
    virtual double lastOut() const;
    // Fills vector[0..size) with successive tick() results.
    virtual double* tick(double* vector, unsigned int size);
    // Advances one sample and returns its value.
    virtual double tick();
    // The current output frame.
    virtual const std::vector<double>& lastFrame() const { return lastOutput_; }
    // Advances `frames` samples, copying each frame into vector.
    virtual double* tickFrame(double* vector, unsigned int frames);
    // Advances one sample.
    virtual const std::vector<double>& tickFrame();

    std::uint32_t fileSize() const { return fileSize_; }
    std::uint32_t channels() const { return channels_; }
    double time() const { return time_; }
    double rate() const { return rate_; }
    bool interpolating() const { return interpolate_; }

protected:
    // Decodes the whole resource into data_; index is where reading starts.
    virtual void readData(unsigned long index);

private:
    MemorySource* source_ = nullptr;
    std::vector<double> data_;        // fileSize + 1 frames; the last is a guard copy
    std::vector<double> lastOutput_;
    bool finished_ = true;
    bool interpolate_ = false;
    std::uint32_t fileSize_ = 0;
    std::uint32_t channels_ = 0;
    double time_ = 0.0;
    double rate_ = 1.0;
};

inline const std::vector<double>& RawIn::tickFrame()
{
    if (finished_)
        return lastOutput_;
    const auto i = static_cast<std::size_t>(time_);
    const std::size_t base = i * channels_;
    if (interpolate_) {
        const double alpha = time_ - static_cast<double>(i);
        for (std::uint32_t j = 0; j < channels_; ++j) {
            const double a = data_[base + j];
            const double b = data_[base + channels_ + j];
            lastOutput_[j] = a + alpha * (b - a);
        }
    } else {
        for (std::uint32_t j = 0; j < channels_; ++j)
            lastOutput_[j] = data_[base + j];
    }
    time_ += rate_;
    if (time_ < 0.0 || time_ >= fileSize_)
        finished_ = true;
    return lastOutput_;
}

inline double RawIn::lastOut() const
{
    if (fileSize_ == 0 || channels_ == 0)
        return 0.0;
    if (channels_ == 1)
        return lastOutput_[0];
    double sum = 0.0;
    for (double v : lastOutput_)
        sum += v;
    return sum / channels_;
}

inline double RawIn::tick()
{
    tickFrame();
    return lastOut();
}
