#pragma once

// While one lives, every fsync(2) and fdatasync(2) in this process fails with EIO, as on a
// disk that could not write back what it had taken. The test executable's own definitions of
// both calls stand in for the C library's.
class SyncFailure
{
public:
    SyncFailure();
    ~SyncFailure();
    SyncFailure(const SyncFailure&) = delete;
    SyncFailure& operator=(const SyncFailure&) = delete;

    // How many syncs failed while this one lived.
    static int failedSyncs();
};
