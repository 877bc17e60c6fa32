#pragma once

#include "core/base/TDateTime.h"

#include <QString>

// The ordering terminal's action log: one CSV file a day in a folder of its
// own under the kiosk folder, never beside the meal kiosk's movement files
// (whose replay reads every "d-m-yyyy.csv" it finds there). Windows-1252,
// CR LF, five fields joined by ";" without quoting.

// "Matricule de l'élève ou du personnel;ID de la personne; Date; Heure; Action"
extern const QString kEnteteJournalActions;

// The log's folder: `kioskFolder` (empty: KioskFolder()) + "/JournalActions".
QString GetActionLogFolder(const QString &kioskFolder = QString());
// "5-3-2019" for 5 March 2019: the name of the day's file without ".csv".
QString FormatLogDate(TDateTime date);

class TJournalActions
{
public:
    // `actif` is the terminal's ActiveTraceur: off, nothing is ever written.
    explicit TJournalActions(bool actif, const QString &kioskFolder = QString());

    bool Actif() const { return m_actif; }
    void SetActif(bool actif) { m_actif = actif; }
    const QString &Folder() const { return m_folder; }
    QString FilePath(TDateTime date) const;

    // The person the next lines are about: the pupil's GetMatricule() or the
    // staff member's MATRICULE, and his ELEVE_ID or PERSONNEL_ID. Cleared,
    // the first two fields are empty.
    void SetPerson(const QString &matricule, int personneId);
    void ClearPerson();

    // Today's file created with its header when absent. False: `erreur` is
    // "Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe
    // code d'erreur est :" followed by the cause, for the screen; never a box.
    bool EnsureActionLog(QString &erreur);
    // One line for the current person at the current moment (Clock::Now()).
    // Trace off: nothing, true. A failure to create the file returns false
    // with the text above; a failure to append is not reported (the log
    // never stops the terminal) but goes to the trace log.
    bool LogAction(const QString &action, QString *erreur = nullptr);
    // The line as written, without its line end.
    QString FormatLine(const QString &action, TDateTime moment) const;

private:
    bool EnsureFor(TDateTime moment, QString &erreur);

    bool m_actif;
    QString m_folder;
    QString m_matricule;
    int m_personneId = 0;
    bool m_personne = false;
};
