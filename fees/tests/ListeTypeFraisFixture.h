/*
 * Fills one school year of a test database with fees of several kinds and lets a test make writes
 * to a table fail on demand. EcritFrais saves in order of dependence: categories, fees,
 * components, items, pupils' rows, then payments, because each step uses Ids that an earlier Save
 * gave out. Those Ids stay in the members, so tests name fees without searching for them. Panne
 * and Repare work in pairs around the write under test, through a trigger in the database itself.
 */
#pragma once

// The fee types list's year: a simple fee in a category with a pupil taken
// off, one refunded and a reduction; a composed fee with two components; a
// catalogue fee; last year's fee running this year under an unknown
// category; an individual and a deleted fee; a whole and a half amount; an
// empty category. Written through the collections, read back by Load().

#include "core/GlobalRecords.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ArbreCompteFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

// Handed to YearDb by address; inline so that several test files can include this header without
// defining it twice.
inline void SchemaListeTypeFrais()
{
    RegisterFeesSchema();
}

class ListeTypeFraisDb : public YearDb
{
protected:
    using CFx = ArbreCompteFixture;

    ListeTypeFraisDb() : YearDb({60, 0, kYear}, &SchemaListeTypeFrais)
    {
        // Takes the first eight pupils who have not left. Tests index P directly, up to P[6], so
        // the school must supply at least seven of them.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && P.size() < 8)
                P << id;
        CFx::DonneTousLesDroits();
    }

    // Writes the year's fees; `ecole` is loaded after.
    void EcritFrais()
    {
        {
            // The inner block ends this collection before any fee is built; just the Id of Sorties
            // is carried out of it.
            TCategoriesFrais categories;
            for (const char *libelle : {"Sorties", "Vide"}) {
                auto *c = new TCategorieFrais;
                c->LIBELLE = QString::fromUtf8(libelle);
                categories.Add(c);
            }
            ASSERT_TRUE(categories.Save());
            // Found by label, so the test does not depend on the order the collection keeps after
            // Save.
            sorties = categories.GetItem(0)->LIBELLE == QLatin1String("Sorties") ? categories.GetItem(0)->Id
                                                                                 : categories.GetItem(1)->Id;
        }
        TAllFrais frais(kYear);
        TFrais *fVoyage = CFx::Frais(frais, "Voyage", kFraisSimple, 100, kYear);
        fVoyage->CATEGORIE_ID = sorties;
        fVoyage->DATE_ECHEANCE = CFx::Jour(kYear, 11, 30);
        TFrais *fRentree = CFx::Frais(frais, "Rentrée", kFraisCompose, 55, kYear);
        TFrais *fPhotos = CFx::Frais(frais, "Photos", kFraisAdaptatif, 0, kYear);
        fPhotos->TYPE_ADAPTATIF = kAdaptatifCatalogue;
        fPhotos->CATEGORIE_ID = sorties;
        TFrais *fAncien = CFx::Frais(frais, "Ancien", kFraisSimple, 30, kYear - 1);
        // The second year is what brings a fee of kYear - 1 into this year's list. No category
        // written here has the Id 999, so the list has to show the fee at the top level.
        fAncien->ANNEE_SCOLAIRE2 = kYear;
        fAncien->CATEGORIE_ID = 999;
        TFrais *fIndividuel = CFx::Frais(frais, "Individuel", kFraisSimple, 5, kYear);
        fIndividuel->FLG_FRAIS_INDIVIDUEL = true;
        TFrais *fSupprime = CFx::Frais(frais, "Supprimé", kFraisAdaptatif, 0, kYear);
        fSupprime->FLG_OBSOLETE = true;
        TFrais *fGros = CFx::Frais(frais, "Gros", kFraisSimple, 1250, kYear);
        TFrais *fDemi = CFx::Frais(frais, "Demi", kFraisSimple, 12.5, kYear);
        // Saved once before the components exist: they need the Id of Rentrée as their parent.
        // Their prices, 40 and 15, add up to its 55.
        ASSERT_TRUE(frais.Save());
        TFrais *fCours = CFx::Frais(frais, "Cours", kFraisSimple, 40, kYear);
        fCours->FRAIS_PARENT_ID = fRentree->Id;
        TFrais *fJournal = CFx::Frais(frais, "Journal", kFraisSimple, 15, kYear);
        fJournal->FRAIS_PARENT_ID = fRentree->Id;
        ASSERT_TRUE(frais.Save());
        voyage = fVoyage->Id;
        rentree = fRentree->Id;
        photos = fPhotos->Id;
        ancien = fAncien->Id;
        individuel = fIndividuel->Id;
        supprime = fSupprime->Id;
        gros = fGros->Id;
        demi = fDemi->Id;
        cours = fCours->Id;
        journal = fJournal->Id;

        TFraisItems items(&frais);
        auto *item = new TFraisItem;
        item->FRAIS_PARENT_ID = photos;
        item->LIBELLE = QStringLiteral("Photo de classe");
        item->PRIX = CFx::Eur(12);
        items.Add(item);
        ASSERT_TRUE(items.Save());
        TFraisItemsEleves lignesItems(&items);
        // Unit price, total and quantity: 12 x 2 = 24 for P[0], 12 x 1 = 12 for P[1]. Only P[0]
        // pays below, so the fee is due 36, collects 24 and leaves 12.
        CFx::Ligne(lignesItems, item->Id, P[0], 12, 24, 2, CFx::Jour(kYear, 10, 1));
        CFx::Ligne(lignesItems, item->Id, P[1], 12, 12, 1, CFx::Jour(kYear, 10, 3));
        ASSERT_TRUE(lignesItems.Save());

        TFraisEleves2 lignes(kYear);
        CFx::Attribue(lignes, P[0], voyage);
        CFx::Attribue(lignes, P[1], voyage);
        // P[2] is the pupil taken off: his row exists, yet the tests count three pupils on Voyage,
        // not four.
        CFx::Attribue(lignes, P[2], voyage, true);
        CFx::Attribue(lignes, P[3], voyage, false, true);
        CFx::Attribue(lignes, P[0], rentree);
        CFx::Attribue(lignes, P[1], rentree);
        CFx::Attribue(lignes, P[4], gros);
        CFx::Attribue(lignes, P[4], demi);
        CFx::Attribue(lignes, P[5], ancien);
        ASSERT_TRUE(lignes.Save());

        // On Voyage the payments of P[0], P[1] and P[3] make 100 + 60 + 50 = 210 collected. The
        // refunds make 100 + 30 = 130, that of P[2] included, beside 30 cancelled and 10 of
        // reduction.
        TPaiementsEleves p(kYear);
        CFx::Paie(p, P[0], voyage, 100, kPaiementFraisVirement);
        CFx::Paie(p, P[1], voyage, 60);
        CFx::Paie(p, P[1], voyage, 10, kPaiementFraisReduction);
        CFx::Paie(p, P[2], voyage, 100);
        CFx::Paie(p, P[2], voyage, -100, kPaiementFraisVirement, true);
        CFx::Paie(p, P[3], voyage, 50);
        CFx::Paie(p, P[3], voyage, -30, kPaiementFraisVirement, true);
        CFx::Paie(p, P[3], voyage, -30, kPaiementFraisAnnulation, true);
        CFx::Paie(p, P[0], rentree, 55);
        CFx::Paie(p, P[0], photos, 24);
        ASSERT_TRUE(p.Save());
    }

    static void ExecBrut(const QString &sql)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    // Every `quand` (INSERT, UPDATE or DELETE) on `table` fails until Repare,
    // for the rows `condition` selects (SQL on NEW or OLD, or none).
    static void Panne(const QString &table, const char *quand, const QString &condition = QString())
    {
        // PostgreSQL wants the trigger's body in a separate function. Repare drops the trigger but
        // leaves that function, hence CREATE OR REPLACE for the next call. The trigger has one
        // fixed name, so a table must be repaired before it is broken again.
        if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            ExecBrut(QStringLiteral("CREATE OR REPLACE FUNCTION ltf_panne() RETURNS trigger AS $$ BEGIN "
                                    "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
            ExecBrut(QStringLiteral("CREATE TRIGGER ltf_panne BEFORE %2 ON %1 FOR EACH ROW %3 EXECUTE "
                                    "FUNCTION ltf_panne()")
                         .arg(table, QLatin1String(quand),
                              condition.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(condition)));
        } else {
            // SQLite holds the body in the trigger. ABORT undoes the failing statement but leaves
            // the transaction open, so undoing the earlier statements is up to the code under
            // test.
            ExecBrut(QStringLiteral("CREATE TRIGGER ltf_panne BEFORE %2 ON %1 %3 BEGIN "
                                    "SELECT RAISE(ABORT, 'panne'); END")
                         .arg(table, QLatin1String(quand),
                              condition.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(condition)));
        }
    }
    // The table matters for PostgreSQL alone, where a trigger's name belongs to its table.
    static void Repare(const QString &table)
    {
        if (DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL)
            ExecBrut(QStringLiteral("DROP TRIGGER ltf_panne ON %1").arg(table));
        else
            ExecBrut(QStringLiteral("DROP TRIGGER ltf_panne"));
    }
    static int Compte(const QString &sql) { return Scalar(sql).toInt(); }

    QList<int> P;
    int sorties = 0;
    int voyage = 0, rentree = 0, photos = 0, ancien = 0, individuel = 0, supprime = 0, gros = 0, demi = 0,
        cours = 0, journal = 0;
    // Owns the loaded year: assigning a new Load() destroys the old one, and the fee pointers
    // taken from it with it.
    std::unique_ptr<TEcole> ecole;
};
