// The dialog that asks the missing grouped-option codes, grid after grid.

#include "model/school/tests/checks/ChecksFixture.h"

#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>

namespace {

// Drives the dialog that asks for missing grouped-option codes against a test database, with the
// user played by a lambda. The fixture inserts class codes, pupils, studies and options, then
// loads the school and the option list; Execute hands some grids and that list to a fresh dialog
// and runs it modally. Inside the lambda the tests pick entries with Choisit and call the button
// handlers directly. Afterwards they compare the modal result, the messages recorded by boxes and
// the codes stored in GRILLE.
class ComplementFixture : public ChecksDb
{
protected:
    ComplementFixture()
    {
        DataModule1->EnableCarnetAttribution();
        AddClassCode(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G1"), 3, 3);
        AddClassCode(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G2"), 3, 3);
        AddClassCode(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G3"), 3, 3);
        // A class code the options list does not know, of level 4 and teaching type 3.
        AddClassCode(QStringLiteral("4 TQ XX"), QStringLiteral("X1"), 3, 4);
        for (const char *g : {"G1", "G2", "G3"}) {
            Etude e;
            e.classe = QStringLiteral("1 D2 3 TQ");
            e.grille = QString::fromLatin1(g);
            AddStudy(AddPupil(QStringLiteral("Option"), e.grille), e);
        }
        Etude e;
        e.classe = QStringLiteral("4 TQ XX");
        e.grille = QStringLiteral("X1");
        AddStudy(AddPupil(QStringLiteral("Option"), e.grille), e);
        // Level 4 and teaching type 3 match the class code of X1 above, so option 4401, stored
        // under this derived code, can be reached from 4 TQ XX, which has no options of its own.
        derive = StudyYearToGridCode(4, 3);
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO LISTE_OPTION (CODE_ETUDE, NUM_OPTION, LIBELLE) VALUES "
                                   "('1 D2 3 TQ', '0104', 'Électricité'), ('1 D2 3 TQ', '1101', 'Agriculture'), "
                                   "('1 D2 3 TQ', '12', 'Code trop court'), (:sDerive, '4401', 'Mécanique')"));
        q.ParamByName(QStringLiteral("sDerive")).SetAsString(derive);
        q.ExecSQL();
        // Loading comes after the inserts, otherwise GetGrille would not find the grids the tests
        // ask for.
        ecole = Load(kYear, false, true);
        options = std::make_unique<TListeOption>();
    }

    TGrille *G(const QString &classe, const QString &grille) const { return ecole->Grilles->GetGrille(classe, grille); }
    // Reads the database rather than the loaded TGrille, so it shows what was really written; a
    // code not yet given comes back as a null value.
    static QVariant Code(const char *grille)
    {
        return Scalar(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE GRILLE_CODE = '%1'")
                          .arg(QLatin1String(grille)));
    }
    static QStringList Items(const QComboBox *combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Runs the dialog; `agir` plays the user on the shown dialog.
    int Execute(const QList<TGrille *> &grilles, const std::function<void(TFrmComplementInformationGenerique &)> &agir)
    {
        TFrmComplementInformationGenerique dlg;
        dlg.SetGrilles(grilles);
        dlg.SetListeOption(options.get());
        // The handler has to be in place before ShowModal, which would otherwise wait for a real
        // user. It reads result() once agir has run, so agir must end with the click that closes
        // the dialog.
        ScopedModalHandler h([&](QDialog &d) {
            agir(static_cast<TFrmComplementInformationGenerique &>(d));
            return d.result();
        });
        return ShowModal(dlg);
    }
    static void Choisit(TFrmComplementInformationGenerique &d, const QString &debut)
    {
        // A prefix is enough because the entries start with the code, as in "0104  - Électricité".
        // A failed ASSERT_GE returns from this helper but does not stop the test that called it.
        const int i = d.ComboBox1->findText(debut, Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << debut.toStdString();
        d.ComboBox1->setCurrentIndex(i);
        d.ComboBox1Change(i);
    }

    QString derive;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TListeOption> options;
};

TEST_F(ComplementFixture, OptionsComeFromTheClassCodeOrFromLevelAndTeachingType)
{
    ASSERT_FALSE(derive.isEmpty());
    // G1 finds its options under the class code and lists them by label, so 1101 Agriculture comes
    // before 0104 Électricité. For X1, TYPE_PO 1 brings in the derived code and its 4401, while
    // TYPE_PO 0 leaves the list empty.
    struct Cas
    {
        const char *classe, *grille;
        int typePo;
        QStringList items;
    } cas[] = {
        {"1 D2 3 TQ", "G1", 0,
         {QStringLiteral("1101  - Agriculture"), QStringLiteral("12  - Code trop court"),
          QStringLiteral("0104  - Électricité")}},
        {"4 TQ XX", "X1", 1, {QStringLiteral("4401  - Mécanique")}},
        {"4 TQ XX", "X1", 0, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.grille) + " TYPE_PO " + std::to_string(c.typePo));
        GlobalParams.TYPE_PO = c.typePo;
        TGrille *g = G(QString::fromLatin1(c.classe), QString::fromLatin1(c.grille));
        ASSERT_NE(g, nullptr);
        // boxes keeps its messages over the three cases, so the empty case is compared with the
        // count taken here.
        const int avant = boxes.Shown().size();
        if (c.items.isEmpty())
            boxes.Script(MessageAnswer::Ok);
        const int resultat = Execute({g}, [&](TFrmComplementInformationGenerique &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Codes d'options groupées manquants"));
            EXPECT_EQ(d.lblCodes->text(), QString::fromLatin1(c.classe) + QStringLiteral(" - ") +
                                              QString::fromLatin1(c.grille));
            EXPECT_EQ(Items(d.ComboBox1), c.items);
            // Nothing is preselected, even when the list has a single entry.
            EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
            if (c.items.isEmpty()) {
                // Nothing to choose: "Modifier" says the code is required, the grid stays.
                d.btnOkClick();
                EXPECT_EQ(d.IndexCourant(), 0);
                d.btnNoClick();
            } else {
                d.btnNoClick();
            }
        });
        EXPECT_EQ(resultat, TFrmComplementInformationGenerique::kResultatAbandon);
        if (c.items.isEmpty()) {
            ASSERT_EQ(boxes.Shown().size(), avant + 1);
            EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Le code de l'option groupée est obligatoire."));
        }
    }
}

TEST_F(ComplementFixture, HandlingTheLastGridClosesWithOneAndEveryCodeIsWritten)
{
    TGrille *g1 = G(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G1"));
    TGrille *g2 = G(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G2"));
    boxes.Script(MessageAnswer::Ok);
    const int resultat = Execute({g1, g2}, [&](TFrmComplementInformationGenerique &d) {
        Choisit(d, QStringLiteral("0104"));
        d.btnOkClick();
        EXPECT_EQ(d.IndexCourant(), 1);
        EXPECT_EQ(d.lblCodes->text(), QStringLiteral("1 D2 3 TQ - G2"));
        // A listed code that is no four-digit code is refused; the grid stays.
        Choisit(d, QStringLiteral("12 "));
        // The refusal leaves IndexCourant at 1, so the next choice still applies to G2. It also
        // uses up the one answer scripted above.
        d.btnOkClick();
        EXPECT_EQ(d.IndexCourant(), 1);
        Choisit(d, QStringLiteral("1101"));
        d.btnOkClick();
    });
    EXPECT_EQ(resultat, TFrmComplementInformationGenerique::kResultatTermine);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres."));
    // Both the row and the loaded TGrille must carry the code, and as text: taken as a number,
    // 0104 would lose its leading zero.
    EXPECT_EQ(Code("G1").toString(), QStringLiteral("0104"));
    EXPECT_EQ(Code("G2").toString(), QStringLiteral("1101"));
    EXPECT_EQ(g1->GetCodeOptionGrp(), QStringLiteral("0104"));
    EXPECT_EQ(g2->GetCodeOptionGrp(), QStringLiteral("1101"));
}

TEST_F(ComplementFixture, CancelOnTheSecondOfThreeGridsKeepsTheFirstCode)
{
    TGrille *g1 = G(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G1"));
    TGrille *g2 = G(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G2"));
    TGrille *g3 = G(QStringLiteral("1 D2 3 TQ"), QStringLiteral("G3"));
    const int resultat = Execute({g1, g2, g3}, [&](TFrmComplementInformationGenerique &d) {
        Choisit(d, QStringLiteral("0104"));
        d.btnOkClick();
        Choisit(d, QStringLiteral("1101"));
        // 1101 is selected but not confirmed, so G2 must stay null. G1 was confirmed earlier and
        // giving up does not take it back; G3 was not reached.
        d.btnNoClick();
    });
    EXPECT_EQ(resultat, TFrmComplementInformationGenerique::kResultatAbandon);
    EXPECT_EQ(Code("G1").toString(), QStringLiteral("0104"));
    EXPECT_TRUE(Code("G2").isNull());
    EXPECT_TRUE(Code("G3").isNull());
}

} // namespace
