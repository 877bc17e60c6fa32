#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The Belgian identity card reader, as the enrolment asks it.
class TLecteurEid
{
public:
    virtual ~TLecteurEid();

    // The reader may be asked (its library bound the first time); false when
    // it cannot, the user already told why.
    virtual bool Disponible() { return true; }

    virtual bool IsSoftwareEidInstalled() = 0;
    virtual bool IsReaderConnected() = 0;
    virtual bool IsCardInserted() = 0;
    // The card's twelve texts (surname, first names, nationality, national
    // number, place of birth, date of birth, gender, street and number,
    // postal code, municipality, end of validity, photo file); with the
    // photo, the last names a JPEG file the caller removes after use. False
    // when the card could not be read.
    virtual bool ReadCard(QStringList &record, bool withPhoto) = 0;
};

// The reader's three warnings (software, reader, card) in the user's
// words; false (told, or silently without a reader) when no card can be
// read.
bool VerifieLecteurEid(TLecteurEid *lecteur);

// The reader through the communication library, bound at the first card
// read and kept for the program's life.
TLecteurEid *LecteurEidCommLibrary();
