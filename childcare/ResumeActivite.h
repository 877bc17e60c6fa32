#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;
class TActivite;
class TAllActiviteEleve;
class TEcole;
class TQuioUser;

// One line of an outing's summary with its look; the windows render the
// list and the tests read it.
struct TLigneResume
{
    QString Texte;
    int Taille = 10; // points
    bool Gras = false;
    bool Souligne = false;
    QColor Couleur = QColor(Qt::black);
    Qt::Alignment Alignement = Qt::AlignLeft;

    bool operator==(const TLigneResume &) const = default;
};
using TResumeActivite = QList<TLigneResume>;

// The final cost to the whole euro, halves upwards, as the summaries show it.
QString CoutFinalResume(const TActivite &a);

// The head's summary of the validation window. Pupils not found in the year
// are not counted.
TResumeActivite ResumeValidationActivite(TEcole &ecole, const TActivite &a, const TAllActiviteEleve &eleves);

// The organiser's summary of the follow-up window; `utilisateur` is the
// user the window works for, null for a teacher.
TResumeActivite ResumeSuiviActivite(TEcole &ecole, const TActivite &a, const TAllActiviteEleve &eleves,
                                    const TQuioUser *utilisateur);

// Replaces the document's text by the lines, one paragraph each.
void RendResume(const TResumeActivite &lignes, QTextDocument &document);
