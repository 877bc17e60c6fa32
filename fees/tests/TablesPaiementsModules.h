#pragma once

#include "platform/Schema.h"

// The meal and childcare payment tables as far as the fee tests read them
// (bank lines' links, assignments): their subsystems come after the fees.
inline void RegisterTablesPaiementsModules()
{
    SchemaModule m;
    m.name = QStringLiteral("tests-paiements-modules");
    for (const char *table : {"REPAS_PAIEMENT", "GARDERIE_PAIEMENT"}) {
        const QString t = QString::fromLatin1(table);
        m.tables.push_back(
            {t,
             {Int(t + QStringLiteral("_ID"), true), Int(QStringLiteral("ELEVE_ID")),
              Int(QStringLiteral("PERSONNEL_ID")), Money(QStringLiteral("MONTANT")),
              Int(QStringLiteral("TYPE_PAIEMENT")), Int(QStringLiteral("EXTRAIT_ID")),
              Int(QStringLiteral("ANNEE_SCOLAIRE")), Int(QStringLiteral("PARENT_PAIEMENT_ID")),
              Int(QStringLiteral("TRANSFERT_LIER_ID")), Int(QStringLiteral("MODULE_TYPE_TRANSFERT")),
              Int(QStringLiteral("FLG_REMBOURSEMENT"))},
             {t + QStringLiteral("_ID")},
             {}});
    }
    Schema::Register(std::move(m));
}
