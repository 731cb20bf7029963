#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSounds)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
