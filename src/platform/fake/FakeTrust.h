/*
 * Answers from two public members that a test sets directly; the reason is empty as long as
 * trusted is true.
 */
#pragma once

#include "platform/Trust.h"

// Trust that tests grant or withhold.
class FakeTrust : public Trust
{
    Q_OBJECT

public:
    using Trust::Trust;

    bool isTrusted() override { return trusted; }
    QString reason() override { return trusted ? QString() : untrustedReason; }

    bool trusted = true;
    QString untrustedReason = QStringLiteral("Not allowed in this test.");
};
