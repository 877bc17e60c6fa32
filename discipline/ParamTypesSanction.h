#pragma once

#include <QString>
#include <QStringList>

// The sanction-type buttons of the school parameters window: the grid's
// current label, the label edit and the family combo box as typed.
struct TSaisieTypeSanction
{
    QString Ancien; // empty: a new type
    QString Libelle;
    QString Famille; // "Retenue", "Renvoi", "Punition" or empty
};

inline const QStringList kFamillesSanction = {QStringLiteral("Retenue"), QStringLiteral("Renvoi"),
                                              QStringLiteral("Punition")};

// Records the typed type. False with the French message to show when the
// input is refused (blank label, unknown family, a label another type
// holds); nothing is written then.
bool EnregistreTypeSanction(const TSaisieTypeSanction &saisie, QString &message);
// Deletes the type of that label, after the window's own confirmation;
// false with the message when it is unknown or in use.
bool SupprimeTypeSanction(const QString &libelle, QString &message);
// The labels and families for the window's grid, in label order.
void ListeTypesSanction(QStringList &libelles, QStringList &familles);
