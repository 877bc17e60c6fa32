#pragma once

#include <QString>

// The school's texts of the absence card and of the absence mail
// (CARTE_ABSENCE), read once when made; a missing row gives an empty text.
class TCarteAbsence
{
public:
    TCarteAbsence();

    QString Complement; // CRTABS_CPL: written under the card's list of days
    QString BasDePage;  // CRTABS_BAS: the footer, from the page's bottom
    QString ComplementMail; // EMLABS_CPL
};
