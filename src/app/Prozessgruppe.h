#pragma once
// External programs in a process group of their own, so that what they start in turn (a wrapper script's
// background child, a helper) ends with them: on a cancel, a time limit, the normal end of the run, and when
// this program dies without a chance to clean up (kill -9, a crash).
//
// The program itself gets SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG). Its children do not
// inherit that, so a small watch process stands guard over the group: forked from this process (no exec), a
// member of the group (which keeps the group's id taken while it lives), it blocks on a pipe whose writing end
// only this process holds. When this process ends in any way the pipe closes, and the watch kills the group,
// itself included. Ended in order, the group is killed from here and the watch reaped.
#include <sys/types.h>

// For the child between fork and exec (only async-signal-safe calls): a process group of its own, whose id is
// the child's process id, in this session (so a terminal's Ctrl-C reaches this program, not the tool), and
// SIGKILL when the thread that forked it ends. False when the group cannot be made.
bool WerdeEigeneProzessgruppe() noexcept;

class Gruppenwache {
public:
    // Watches the group `gruppe` (the id of its first process, already made with WerdeEigeneProzessgruppe).
    // Without a watch (the system refuses the process) the group still ends with beende().
    explicit Gruppenwache(pid_t gruppe);
    ~Gruppenwache() { beende(); }
    Gruppenwache(const Gruppenwache&) = delete;
    Gruppenwache& operator=(const Gruppenwache&) = delete;

    // Kills every process left in the group (the watch too) and reaps the watch. The group's first process is
    // not reaped here: its owner waits for it (QProcess, ExifSitzung) and learns its status.
    void beende();
    pid_t gruppe() const { return m_gruppe; }
    // The watch's process id, 0 without one (for tests).
    pid_t wache() const { return m_wache; }

private:
    pid_t m_gruppe = 0;
    pid_t m_wache = 0;
    int m_leine = -1; // the pipe's writing end: closes with this process
};
