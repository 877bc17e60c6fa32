// Two workstations editing the same pupil from values read before either
// wrote: the pupil writers keep the first one's change and refuse, naming the
// field, the second's change of the same value.
#include "core/base/Messages.h"
#include "model/student/Class_Eleve.h"
#include "model/student/tests/StudentFixture.h"
#include "platform/DbError.h"

#include <functional>

namespace {

// Gives the test a second connection to the database of the first. The writers go through
// DataModule1->DBItm, so the second workstation is played by swapping that pointer for the length
// of one write.
class DeuxPostes : public StudentDb
{
protected:
    DeuxPostes()
    {
        autre = std::make_unique<TDatabase>(QStringLiteral("autre-poste"));
        // The same profile as the main connection, so that both see the same rows.
        autre->SetProfile(DataModule1->DBItm->Profile());
        autre->Open();
    }
    // Runs before the base class is destroyed, so the second connection is closed while the
    // fixture's database still stands.
    ~DeuxPostes() override { autre->Close(); }

    // The pupil as both windows show it: read before anyone writes. The
    // birth place holds an empty text (stored so by another path), shown
    // blank like a NULL.
    static void AjouteEleve(int id)
    {
        // One row in each of the three tables the writers touch. The values must stay equal to
        // those Charge puts in the cache, or a writer would take the difference for somebody
        // else's change.
        Exec(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, NISS, TELEPHONE, LIEU_NAISSANCE) "
                            "VALUES (%1, 'Dupont', 'Marc', '01', '0470', '')")
                 .arg(id));
        Exec(QStringLiteral("INSERT INTO ADRESSE (ELEVE_ID, TEL_DOMICILE, RESPONSABLE2_TELEPHONE1) "
                            "VALUES (%1, '081', '02')")
                 .arg(id));
        Exec(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL_ELEVE) VALUES (%1, 'a@x.be')").arg(id));
    }
    // Fills one window's cache. The identity is set by hand and the address is read from the
    // database; LIEU_NAISSANCE stays null here while the row holds an empty text, which the blank
    // birth place case relies on.
    static void Charge(TEleve &e, int id)
    {
        // Comes first, because GetAdresse looks the row up by this identifier.
        e.ELEVE_ID = id;
        e.NOM = QStringLiteral("Dupont");
        e.PRENOM = QStringLiteral("Marc");
        tInfoEleve info;
        info.NISS = QStringLiteral("01");
        info.TELEPHONE = QStringLiteral("0470");
        e.SetInfo(info);
        // Called for its effect only: the record read now is kept, so later writes start from
        // these values even after the other workstation has changed the row.
        e.GetAdresse();
    }

    // Runs the writer on the second workstation's connection.
    void SurAutrePoste(const std::function<void()> &ecriture)
    {
        // The main connection is put back on both ways out, and the exception goes on to the
        // caller. Otherwise the first workstation of the next case would write through the second
        // connection.
        TDatabase *principal = DataModule1->DBItm;
        DataModule1->DBItm = autre.get();
        try {
            ecriture();
        } catch (...) {
            DataModule1->DBItm = principal;
            throw;
        }
        DataModule1->DBItm = principal;
    }

    // Owns the connection. DBItm only borrows it while SurAutrePoste runs.
    std::unique_ptr<TDatabase> autre;
};

// A null argument means "as this window shows it", so the writer gets the cached value back for a
// field the user left alone. The test is isNull, not isEmpty: an empty text still counts as a
// value to write.
void Identite(TEleve &e, const QString &niss, const QString &gsm, const QString &lieu = QString())
{
    const tInfoEleve i = e.GetInfo();
    e.SetIdentite(e.NOM, e.PRENOM, gsm.isNull() ? i.TELEPHONE : gsm, niss.isNull() ? i.NISS : niss,
                  lieu.isNull() ? i.LIEU_NAISSANCE : lieu);
}

// Follows the same rule as Identite: a null phone is replaced by the cached one, and the quality
// goes back unchanged.
void Responsable1(TEleve &e, const QString &tel1, const QString &tel2)
{
    const tAdresseEleve a = e.GetAdresse();
    e.SetContactResponsable1(a.QUALITE_RESP, tel1.isNull() ? a.TEL_DOMICILE : tel1,
                             tel2.isNull() ? a.TEL_BUREAU : tel2);
}

void Responsable2Tel1(TEleve &e, const QString &tel)
{
    // Works on a copy of the cached record with one phone changed, so all other fields reach the
    // writer as they were read.
    tAdresseEleve a = e.GetAdresse();
    a.RESPONSABLE2_TELEPHONE1 = tel;
    e.SetResponsable2(a);
}

TEST_F(DeuxPostes, TheSecondChangeOfAValueIsRefusedNamingItAndOtherChangesAreKept)
{
    // Both writers run on objects loaded before either wrote; stocke is what the row must hold
    // once both have run, whether the second was refused or not.
    struct Cas
    {
        const char *libelle;
        std::function<void(TEleve &)> premier, second;
        QString refus; // the field named by the second's refusal; empty: written
        const char *sql; // %1: the pupil
        QString stocke;
    };
    // Null, thus "leave as shown" for Identite and Responsable1.
    const QString nul;
    // In the first case both windows read 01; one stores 02, the other then asks for 03 and is
    // refused, leaving 02. In the second, the other window sends back its old 01 with a new phone:
    // 01 is no change of its own, so 02 stays and 0499 is written. Asking for the value already
    // stored, 02 after 02, isn't refused either.
    const Cas cas[] = {
        {"national number by both", [&](TEleve &e) { Identite(e, QStringLiteral("02"), nul); },
         [&](TEleve &e) { Identite(e, QStringLiteral("03"), nul); }, QStringLiteral("N° Registre National"),
         "SELECT NISS || '|' || TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("02|0470")},
        {"national number and phone", [&](TEleve &e) { Identite(e, QStringLiteral("02"), nul); },
         [&](TEleve &e) { Identite(e, nul, QStringLiteral("0499")); }, QString(),
         "SELECT NISS || '|' || TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("02|0499")},
        {"same national number by both", [&](TEleve &e) { Identite(e, QStringLiteral("02"), nul); },
         [&](TEleve &e) { Identite(e, QStringLiteral("02"), QStringLiteral("0499")); }, QString(),
         "SELECT NISS || '|' || TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("02|0499")},
        {"empty birth place shown blank", [&](TEleve &e) { Identite(e, QStringLiteral("02"), nul); },
         [&](TEleve &e) { Identite(e, nul, nul, QStringLiteral("Namur")); }, QString(),
         "SELECT NISS || '|' || LIEU_NAISSANCE FROM ELEVES WHERE ELEVE_ID = %1", QStringLiteral("02|Namur")},
        {"responsable's phone by both", [&](TEleve &e) { Responsable1(e, QStringLiteral("082"), nul); },
         [&](TEleve &e) { Responsable1(e, QStringLiteral("083"), nul); },
         QStringLiteral("Téléphone 1 (responsable 1)"),
         "SELECT TEL_DOMICILE || '|' || COALESCE(TEL_BUREAU, 'null') FROM ADRESSE WHERE ELEVE_ID = %1",
         QStringLiteral("082|null")},
        {"responsable's two phones", [&](TEleve &e) { Responsable1(e, QStringLiteral("082"), nul); },
         [&](TEleve &e) { Responsable1(e, nul, QStringLiteral("02")); }, QString(),
         "SELECT TEL_DOMICILE || '|' || COALESCE(TEL_BUREAU, 'null') FROM ADRESSE WHERE ELEVE_ID = %1",
         QStringLiteral("082|02")},
        {"second responsable's phone by both", [&](TEleve &e) { Responsable2Tel1(e, QStringLiteral("03")); },
         [&](TEleve &e) { Responsable2Tel1(e, QStringLiteral("04")); },
         QStringLiteral("Téléphone 1 (responsable 2)"),
         "SELECT RESPONSABLE2_TELEPHONE1 FROM ADRESSE WHERE ELEVE_ID = %1", QStringLiteral("03")},
        {"second responsable's phone and first's",
         [&](TEleve &e) { Responsable2Tel1(e, QStringLiteral("03")); },
         [&](TEleve &e) { Responsable1(e, QStringLiteral("083"), nul); }, QString(),
         "SELECT RESPONSABLE2_TELEPHONE1 || '|' || TEL_DOMICILE FROM ADRESSE WHERE ELEVE_ID = %1",
         QStringLiteral("03|083")},
        {"pupil's mail by both",
         [&](TEleve &e) { e.SetMailEleve(QStringLiteral("b@x.be"), QStringLiteral("a@x.be")); },
         [&](TEleve &e) { e.SetMailEleve(QStringLiteral("c@x.be"), QStringLiteral("a@x.be")); },
         QStringLiteral("Courriel élève"), "SELECT MAIL_ELEVE FROM INFO_ELEVE WHERE ELEVE_ID = %1",
         QStringLiteral("b@x.be")},
        {"pupil's mail and bank account",
         [&](TEleve &e) { e.SetMailEleve(QStringLiteral("b@x.be"), QStringLiteral("a@x.be")); },
         [&](TEleve &e) { e.SetCompteBancaire(QStringLiteral("BE01"), QString()); }, QString(),
         "SELECT MAIL_ELEVE || '|' || COMPTE_BANCAIRE FROM INFO_ELEVE WHERE ELEVE_ID = %1",
         QStringLiteral("b@x.be|BE01")},
    };
    int id = 0;
    for (const Cas &c : cas) {
        // A new pupil for each case, so no case starts from values another has written.
        AjouteEleve(++id);
        TEleve premier(2024), second(2024);
        // Both loads must precede the first write; loaded after it, the second window would
        // already know the new value and there would be no conflict.
        Charge(premier, id);
        Charge(second, id);
        // Holds a single OK, enough for the one message a refusal shows.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        c.premier(premier);
        // Keeps the exception beyond the catch block, so that one set of checks serves both
        // outcomes.
        std::optional<EDatabaseError> refus;
        try {
            SurAutrePoste([&] { c.second(second); });
        } catch (const EDatabaseError &e) {
            refus = e;
        }
        if (c.refus.isEmpty()) {
            // The message after << is built only when the check fails, that is when refus holds an
            // exception; it isn't read while empty.
            EXPECT_FALSE(refus) << c.libelle << ": " << refus->Message().toStdString();
            EXPECT_TRUE(boites.Shown().isEmpty()) << c.libelle;
        } else {
            ASSERT_TRUE(refus) << c.libelle;
            EXPECT_EQ(refus->Kind(), DbErrorKind::RowChanged) << c.libelle;
            // The exception names the field in brackets; for the message box below it's enough
            // that the name appears.
            EXPECT_TRUE(refus->Message().contains(QStringLiteral("(") + c.refus + QStringLiteral(")")))
                << c.libelle << ": " << refus->Message().toStdString();
            ASSERT_EQ(boites.Shown().size(), 1) << c.libelle;
            EXPECT_TRUE(boites.Shown().front().text.contains(c.refus)) << c.libelle;
        }
        // Checked for refused cases too, to show that the first workstation's value survived.
        EXPECT_EQ(Scalar(QString::fromLatin1(c.sql).arg(id)).toString(), c.stocke) << c.libelle;
    }
}

// A refused save writes none of its columns, even those nobody else changed,
// and the refused workstation's cache stays as read.
TEST_F(DeuxPostes, ARefusedSaveWritesNothingAndKeepsTheCache)
{
    AjouteEleve(1);
    TEleve premier(2024), second(2024);
    Charge(premier, 1);
    Charge(second, 1);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // The null phone keeps 0470, so the first workstation changes the national number alone.
    Identite(premier, QStringLiteral("02"), QString());
    // The number conflicts, 03 against the stored 02, but the phone doesn't. 0499 must still not
    // reach the row.
    EXPECT_THROW(SurAutrePoste([&] { Identite(second, QStringLiteral("03"), QStringLiteral("0499")); }),
                 EDatabaseError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NISS || '|' || TELEPHONE FROM ELEVES WHERE ELEVE_ID = 1")).toString(),
              QStringLiteral("02|0470"));
    // Neither the refused 03 and 0499 nor the other workstation's 02 may show up here.
    EXPECT_EQ(second.GetInfo().NISS + QLatin1Char('|') + second.GetInfo().TELEPHONE, QStringLiteral("01|0470"));
}

} // namespace
