/*
 * Holds the program's replaceable prompter, with a log-only default for runs without windows.
 */
#include "platform/Prompter.h"

#include <QDebug>

namespace {
Prompter* g_prompter = nullptr;
}

Prompter& Prompter::instance()
{
    if (!g_prompter) {
        // The log prompter lives for the whole run, so setInstance(nullptr) brings it back.
        static LogPrompter logPrompter;
        g_prompter = &logPrompter;
    }
    return *g_prompter;
}

void Prompter::setInstance(Prompter* prompter)
{
    g_prompter = prompter;
}

void LogPrompter::message(const QString& text, const QString& title, Icon)
{
    qInfo().noquote() << title << ":" << text;
}

int LogPrompter::question(const QString& text, const QString& title)
{
    qInfo().noquote() << title << ":" << text << "(answered No)";
    // Answering No keeps a windowless run from taking the action that a question guards.
    return No;
}

void LogPrompter::notice(const QString& text, const QString& title)
{
    qInfo().noquote() << title << ":" << text;
}
