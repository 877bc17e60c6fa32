#pragma once

#include <QString>
#include <QStringList>

class TModeleJustificatifs;

// A justification model as the parameters page types it.
struct TSaisieJustificatif
{
    int Id = 0; // 0: a new model
    QString Libelle;
    QString Code; // one letter
    int Type = 0; // an index of kTypesJustificatif
    bool Valide = true;
    bool Numerote = false;
    bool Fondamental = false; // offered by the primary school's grid, not the secondary's
};

// The three types of TYPE_JUSTIF.TYPE_JUSTIF, as the program names them.
inline const QStringList kTypesJustificatif = {QStringLiteral("Justifications Générales"),
                                               QStringLiteral("Excuses Comptabilisées"),
                                               QStringLiteral("Informations")};

// The presence marks 18 and 19: other modules find them by number, so the
// page neither changes nor deletes them.
bool JustificatifFixe(int id);

// The writes of the page, each saved at once through `modeles` (the year's
// collection, so that the windows holding its models see the change). False
// with the French message to show when refused: nothing is written and the
// collection is left as it was. Without the change right or the Absences
// module they raise EDroitRefuse before anything changes.
bool EnregistreJustificatif(TModeleJustificatifs &modeles, const TSaisieJustificatif &saisie,
                            QString &message, int *id = nullptr);
bool MarqueJustificatifObsolete(TModeleJustificatifs &modeles, int id, bool obsolete, QString &message);
// A model that justifications still carry is refused with EJustificatifInUse's message.
bool SupprimeJustificatif(TModeleJustificatifs &modeles, int id, QString &message);
