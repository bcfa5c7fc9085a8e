#pragma once

#include "companion/views/Eyes.h"

class AppModel;

// The companion itself where the interface shows it: the eyes dressed for the day. Today's
// costume wins; without one, the accessory the user earned and chose. It follows the model's
// mood, blinking, occasion and accessory by itself.
class CompanionEyes : public Eyes
{
    Q_OBJECT

public:
    explicit CompanionEyes(AppModel &model, QWidget *parent = nullptr);
};
