#pragma once

#include <QtGlobal>

// What the system says about this process's own use of memory and files, where it says so
// (Linux); elsewhere the questions answer -1 and the request does nothing.

// The calling thread's number as the system knows it, for ThreadIoBytes from another thread.
qint64 CurrentThreadIoId();
// Bytes the thread `threadId` of this process has read and written through the system so
// far (files and sockets alike); -1 when unknown.
qint64 ThreadIoBytes(qint64 threadId);
// Hands memory that the allocator keeps free back to the system, after work that used much
// of it for a while.
void ReturnFreeMemoryToSystem();
