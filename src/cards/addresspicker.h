#pragma once
// The address picker of the card issue windows: a look-up over the address dictionary BM_BRXXZD
// laid over one of the four address fields (province, city, town, village), showing the rows of
// that level under the parent field's entry. A field keeps the dictionary id of its entry in the
// property "xxzdid" ("0" for none), which the next level's look-up is filtered by.
#include "foundation/ui/inputeditbde.h"

class TAddressPicker : public TInputEditBDE {
    Q_OBJECT
public:
    explicit TAddressPicker(QWidget* parent = nullptr);

    // Lays the picker over `field` (level 1-4) and focuses it, filtered to the level and the id of
    // `parentField` (none for the province); it starts with the field's text (empty with
    // `withFieldText` false), and the village starts with the town's text.
    void OpenOver(QLineEdit* field, int level, const QLineEdit* parentField, bool withFieldText = true);
    // Leaving the picker: a chosen row becomes the field's text and (levels 1-3) its id, an emptied
    // picker sets the id to "0"; the picker hides and empties itself. The level it served, 0 when it
    // was not open.
    int Close();
    int Level() const { return level_; }

private:
    QLineEdit* field_ = nullptr;
    int level_ = 0;
};

// Fills the four address fields, province to village, with the dictionary's default entries and
// their ids ("0" without one). False when the dictionary has no default province.
bool FillDefaultAddress(QLineEdit* const (&fields)[4]);
