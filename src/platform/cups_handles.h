// One owner per CUPS handle, so that no path through the printer code (including one that
// throws) forgets to give a handle back.
#pragma once

#include <cups/cups.h>

#include <memory>

namespace plat {

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

struct DestInfoFreer {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, DestInfoFreer>;

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

// The destination array of cupsGetDests2.
class DestList {
  public:
    DestList() = default;
    ~DestList() { Reset(); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    int Count() const { return count_; }
    cups_dest_t* Dests() const { return dests_; }
    cups_dest_t& operator[](int i) const { return dests_[i]; }
    // Frees what is held and takes over a new array.
    void Reset(int count = 0, cups_dest_t* dests = nullptr) {
        if (dests_) cupsFreeDests(count_, dests_);
        count_ = count;
        dests_ = dests;
    }

  private:
    int count_ = 0;
    cups_dest_t* dests_ = nullptr;
};

// The job array of cupsGetJobs2.
class JobList {
  public:
    JobList() = default;
    ~JobList() { cupsFreeJobs(count_, jobs_); }
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    int Count() const { return count_; }
    const cups_job_t& operator[](int i) const { return jobs_[i]; }
    // Fills the list (for cupsGetJobs2); the count is stored by the caller.
    cups_job_t** Ptr() { return &jobs_; }
    void SetCount(int count) { count_ = count < 0 ? 0 : count; }

  private:
    int count_ = 0;
    cups_job_t* jobs_ = nullptr;
};

// A job's option array (cupsAddOption grows it).
class OptionList {
  public:
    OptionList() = default;
    ~OptionList() { cupsFreeOptions(count_, options_); }
    OptionList(const OptionList&) = delete;
    OptionList& operator=(const OptionList&) = delete;

    void Add(const char* name, const char* value) { count_ = cupsAddOption(name, value, count_, &options_); }
    int Count() const { return count_; }
    cups_option_t* Options() const { return options_; }
    cups_option_t** Ptr() { return &options_; }
    void SetCount(int count) { count_ = count; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

}  // namespace plat
