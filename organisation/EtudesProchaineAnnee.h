#pragma once

// The next-year study rows that the class design and the class builder
// write: one row per pupil, the one the next year's school already reads.

#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

// What the user chose for a pupil's next year.
struct TChoixEtude
{
    int EleveId = 0;
    QString Nom; // the pupil's display name, for the messages
    QString ClasseCode;
    QString GrilleCode;
    QString SousClasse; // the class letter; empty: not placed
    QString CodeReligion;
    QString CodeLangue, CodeLangue2, CodeLangue3;
};

// Writes the pupils' next-year study rows, with what was read by Charge as
// the rows the user has seen. A pupil's row is his or her provisional row
// of the year (TEMPORAIRE = "O") when there is one, else the open ordinary
// row of the year (updated, never doubled), else a new provisional row. An
// existing row keeps its site and registration date; a new one takes the
// pupil's site of the year before and the year's first day.
class TEtudesProchaineAnnee
{
public:
    // annee: the next school year; premierJour: its first day.
    TEtudesProchaineAnnee(int annee, TDateTime premierJour);

    // Reads the rows of the year and the grids, as they are now. Called by the constructor; again to start over.
    void Charge();
    // Reads the rows again only when the year's rows changed since they were
    // read (their number or their latest DATE_MAJ; every writer of the rows
    // sets it, which the optimistic check relies on as well); the grids
    // always. True when the rows were read again.
    bool Relit();

    // Writes the rows in one transaction. Raises Exception with a French
    // message on the first refusal (a grid that is not one of the class
    // code's, a row changed or added meanwhile by another workstation) or
    // failure; nothing is then written and what was read stays as it was.
    void Ecrit(const QList<TChoixEtude> &choix);
    void Ecrit(const TChoixEtude &choix) { Ecrit(QList<TChoixEtude>{choix}); }

    // The row a pupil's next write goes to, as last read or written.
    struct TLigne
    {
        int EtudeId = 0;
        bool Temporaire = false;
        // As stored (null for NULL), bound back as it was read: the optimistic
        // check then compares the very text or timestamp the row holds.
        QVariant DateMaj;
        // What the row holds (the class letter trimmed: a lone blank is none).
        QString ClasseCode, GrilleCode, SousClasse, CodeReligion, CodeLangue, CodeLangue2, CodeLangue3;
    };
    // Null when the pupil has no row of the year yet.
    const TLigne *Ligne(int eleveId) const;
    const QHash<int, TLigne> &Lignes() const { return m_lignes; }
    bool GrilleExiste(const QString &classeCode, const QString &grilleCode) const;

    int Annee() const { return m_annee; }

private:
    void LitSitesAvant();
    void LitGrilles();
    QString Signature() const;

    int m_annee;
    TDateTime m_premierJour;
    QHash<int, TLigne> m_lignes;
    QHash<int, QString> m_sitesAvant; // ELEVE_ID -> CODE_IMPLANTATION of the year before
    bool m_sitesLus = false;
    QString m_signature; // of the rows as read
    QSet<QString> m_grilles;          // CLASSE_CODE + '\n' + GRILLE_CODE
};
