#pragma once

#include <atomic>

// The engine's file layer with reads that can be stopped. Some long steps of the engine never
// look at its interrupt (the quick check of a whole file is one step), and an interrupt that
// comes before a statement starts is forgotten. A connection opened through this layer on a
// thread that holds a StoppableReads reads nothing more once the flag is set: every read fails
// as interrupted, so the step ends within a page. Writes and locks pass unchanged.
class StoppableReads
{
public:
    // For the connections this thread opens through the layer while the object lives.
    explicit StoppableReads(const std::atomic<bool>& stop);
    ~StoppableReads();
    StoppableReads(const StoppableReads&) = delete;
    StoppableReads& operator=(const StoppableReads&) = delete;

    // The layer's name for opening a connection; made on first use over the engine's default.
    static const char* vfsName();

private:
    const std::atomic<bool>* m_outer; // the flag of an enclosing one on this thread
};
