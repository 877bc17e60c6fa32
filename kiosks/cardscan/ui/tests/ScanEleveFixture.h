/*
 * Runs the kiosk window against a demo database, plays a user's keys and touches into it and reads
 * back what it stored. The constructor prepares the schema, the meal types and up to three pupils;
 * a test then writes the settings with Mode or Settings before it calls Ouvre, which starts the
 * window on that folder. Scan, Touche and TapeCode drive the window, while Today and JournalLines
 * read the two places a meal can land: the database and the day's CSV file. One temporary folder
 * serves the whole test, so a second window finds the files left by the first.
 */
#pragma once

// The card-scan kiosk's window on the small demo school of 2024, the clock on
// 15 January 2025: its kiosk folder, the card read as keys, the touches by
// caption, the day file and the meal rows read back.
#include "kiosks/cardscan/ui/Frm_ScanEleve.h"

#include "core/base/SystemActions.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "shell/ButtonEx.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class ScanEleveSession final : public TSessionManager
{
public:
    bool End(TSessionEnd action, bool force) override
    {
        calls.append({action, force});
        return true;
    }
    QList<std::pair<TSessionEnd, bool>> calls;
};

// Listed as the first base of the fixture because bases are built in declaration order: the kiosk
// schema is registered before RepasAnneeDb is constructed.
struct ScanEleveKiosquesDabord
{
    ScanEleveKiosquesDabord() { RegisterKiosksSchema(); }
};

class ScanEleveFenetre : private ScanEleveKiosquesDabord, public RepasAnneeDb
{
protected:
    ScanEleveFenetre()
    {
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-1000"));
        EXPECT_EQ(GlobalParams.CODE_BORNE, 0);
        // Every type offered at the restaurant to every kind of person.
        Execute(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_FACTURER = 1, FLG_PERSONNEL = 1 WHERE TYPE_SUPPLEMENT = 0"));
        auto ecole = LoadYear();
        // The three lists run in parallel: index i is the same pupil in pupils, matricules and
        // noms. Names are upper-cased here because the tests compare them with the window's
        // labels.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.boarderId && !e->GetMatricule().isEmpty()) {
                pupils.append(id);
                matricules.append(e->GetMatricule());
                noms.append(e->NOM.toUpper());
            }
            if (pupils.size() == 3)
                break;
        }
    }

    static void Execute(const QString &sql, const QVariantList &values = {})
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (int i = 0; i < values.size(); ++i) {
            TParam &p = q.ParamByName(QStringLiteral("p%1").arg(i));
            if (values[i].typeId() == QMetaType::Int)
                p.SetAsInteger(values[i].toInt());
            else
                p.SetAsString(values[i].toString());
        }
        q.ExecSQL();
    }

    void Settings(const QString &lines)
    {
        // Opening write-only empties the file, so a call replaces the earlier settings instead of
        // adding to them.
        QFile f(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.toLatin1());
    }
    void Mode(int mode) { Settings(QStringLiteral("Mode=%1\r\nTypeRepas=%2\r\n").arg(mode).arg(repas.id)); }

    std::unique_ptr<TFrmScanEleve> Ouvre(bool offline = false)
    {
        auto w = std::make_unique<TFrmScanEleve>(dir.path());
        w->Controleur().Ini().Poste = {QStringLiteral("00-11-22-33-44-99"), QStringLiteral("cantine"),
                                       QStringLiteral("BORNE-SCAN"), QStringLiteral("9.0")};
        w->resize(1280, 800);
        w->show();
        EXPECT_TRUE(w->StartKiosk(offline)) << w->StartMessage().toStdString();
        // The result display lasts four ticks, so at 5 ms it clears in about 20 ms.
        w->Timer1->setInterval(5);
        return w;
    }

    static void Scan(QWidget *target, const QString &code)
    {
        // An empty code sends Return alone, which plays a reader that has read nothing.
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    // The visible button of that caption on the screen shown or on the pad.
    static TButtonEx *Bouton(TFrmScanEleve &w, const QString &caption)
    {
        // Captions are compared exactly, so the pad's "Ok" and the refusal box's "OK" stay
        // distinct. Hidden buttons are passed over.
        for (QWidget *parent : {w.ScreenPanel(w.Screen()), w.panCode})
            for (TButtonEx *b : parent->findChildren<TButtonEx *>())
                if (b->Caption() == caption && b->isVisible())
                    return b;
        ADD_FAILURE() << "no button " << caption.toStdString() << " on screen " << w.Screen();
        return nullptr;
    }
    static void Touche(TFrmScanEleve &w, const QString &caption)
    {
        if (TButtonEx *b = Bouton(w, caption))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    static void TapeCode(TFrmScanEleve &w, const QString &code)
    {
        for (QChar c : code)
            Touche(w, QString(c));
        Touche(w, QStringLiteral("Ok"));
    }

    QList<StoredMeal> Today(int pupil) const { return Stored(false, pupil, Day(2025, 1, 15)); }

    QStringList JournalLines() const
    {
        QFile f(dir.path() + QStringLiteral("/15-1-2025.csv"));
        // A missing file gives an empty list, just like a file holding its header alone.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines =
            QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // header
        return lines;
    }

    // A meal of today recorded elsewhere (another kiosk, the platform).
    int AddMeal(int eleveId, int typeId, bool reservation, bool pris = false, int supplement = 0,
                TDateTime jour = Clock::Today()) const
    {
        TRepasElevesReduit liste(kYear, eleveId, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = jour;
        r->TYPE_SUPPLEMENT[0] = supplement;
        r->FLG_RESERVATION = reservation;
        r->FLG_REPAS_PRIS = pris;
        r->ANNEE_SCOLAIRE = kYear;
        liste.Add(r);
        liste.Save();
        // Read after Save, while the list still exists, so the id is that of the stored row.
        return r->Id;
    }

    QTemporaryDir dir;
    ScanEleveSession session;
    // Declared after session, so it is destroyed first and the session object outlives its use.
    ScopedSessionManager sessionScope{session};
    QList<int> pupils;
    QStringList matricules;
    QStringList noms;
};
