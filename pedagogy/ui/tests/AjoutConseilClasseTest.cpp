// "Gestion des conseils de classe": the entries, the close checks, the
// councils created and deleted for each scope, and the delete questions.

#include "pedagogy/ui/tests/OuvertureConseil.h"

#include "pedagogy/ui/Frm_AjoutConseilClasse.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace ouvertureconseil {

namespace {

// Loads the fixture's school year and picks the class and pupil the tests work on. The class must
// hold both pupils who left and pupils still present, because creating and deleting councils treat
// the two differently.
class DialogueConseil : public FenetreConseilBase
{
protected:
    DialogueConseil()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Stops at the first suitable class. If there is none, classe and eleve stay null, which
        // is why each test asserts classe before using either.
        for (int c = 0; c < ecole->NbClasses() && !classe; ++c) {
            TClasse *k = ecole->GetClasse(c);
            bool sorti = false;
            bool present = false;
            // The conditional picks which of the two flags is set, so after the loop both are true
            // only in a mixed class.
            for (int i = 0; i < k->NbEleves(); ++i)
                (k->GetEleve(i)->FlgSortie ? sorti : present) = true;
            if (sorti && present)
                classe = k;
        }
        // The first pupil still present; one exists whenever classe was set.
        if (classe)
            for (int i = 0; i < classe->NbEleves() && !eleve; ++i)
                if (!classe->GetEleve(i)->FlgSortie)
                    eleve = classe->GetEleve(i);
    }
    ~DialogueConseil() override { ecole.reset(); }

    // A day in the calendar year after school.year: with 2024, Jour(3, 10) is 10 March 2025.
    TDateTime Jour(int mois, int jour) const { return TDateTime::EncodeDate(school.year + 1, mois, jour); }

    // Counts the councils of one whole day, whatever their time: from the date itself up to, but
    // not including, the next. The condition is put into the SQL as it is, and its default, 1 = 1,
    // keeps the final AND valid.
    int Conseils(TDateTime jour, const QString &condition = QStringLiteral("1 = 1")) const
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE DATE_CONSEIL >= '%1' AND "
                                     "DATE_CONSEIL < '%2' AND %3")
                          .arg(jour.ToDate().toString(Qt::ISODate), (jour + 1).ToDate().toString(Qt::ISODate),
                               condition));
    }

    // Pupils of the classes `garde` keeps.
    int Eleves(const std::function<bool(const TClasse *)> &garde, bool avecSortis) const
    {
        // The sum adds a bool, so each pupil counts as 0 or 1; with avecSortis true, those who
        // left count too.
        int n = 0;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            if (garde(ecole->GetClasse(c)))
                for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                    n += avecSortis || !ecole->GetClasse(c)->GetEleve(i)->FlgSortie;
        return n;
    }

    // The entries in list order. That order matters, since the tests below choose a scope by its
    // index.
    static QStringList Entrees(const TFrmAjoutConseilClasse &d)
    {
        QStringList l;
        for (int i = 0; i < d.cmbConcerne->count(); ++i)
            l << d.cmbConcerne->itemText(i);
        return l;
    }

    std::unique_ptr<TEcole> ecole;
    // Both pointers are found through ecole and are not deleted here, so they must not be used
    // once it is reset.
    TClasse *classe = nullptr;
    TEleve *eleve = nullptr;
};

// Compared word for word with the box shown. The period is checked first: with neither list
// selected, this is the one warning expected.
const QString kPeriode =
    QStringLiteral("Veuillez sélectionner la période de bulletin concernée par le conseil de classe");
const QString kConcerne =
    QStringLiteral("Veuillez sélectionner le(s) intervenant(s) concernés par le conseil de classe");

} // namespace

TEST_F(DialogueConseil, EntriesAndModes)
{
    ASSERT_NE(classe, nullptr);
    const QString niveau = AnneesEtude.at(classe->Niveau);
    TFrmAjoutConseilClasse d;
    // A pupil and no class: the class and level entries then have to come from the pupil's own
    // class.
    d.Init(ecole.get(), eleve, Jour(3, 10), false, nullptr);
    EXPECT_EQ(
        Entrees(d),
        (QStringList{QStringLiteral("L'élève ") + eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM,
                     QStringLiteral("La classe ") + classe->GetLibelle(),
                     QStringLiteral("Toutes les classes de ") + niveau, QStringLiteral("Toute l'école")}));
    EXPECT_EQ(d.lblTitreFenetre->text(), QStringLiteral("Création d'un conseil de classe"));
    // The dialog is never shown, so isVisible() would be false for both buttons; isVisibleTo()
    // tells whether each would appear with it.
    EXPECT_TRUE(d.btnOk->isVisibleTo(&d));
    EXPECT_FALSE(d.btnEfface->isVisibleTo(&d));
    EXPECT_EQ(d.cmbPeriode->currentIndex(), -1);
    EXPECT_EQ(d.cmbConcerne->currentIndex(), -1);
    EXPECT_EQ(d.GetDate(), Jour(3, 10));

    TFrmAjoutConseilClasse s;
    // No pupil but a class, in delete mode: the pupil's entry drops out and the class moves up to
    // index 0.
    s.Init(ecole.get(), nullptr, Jour(3, 10), true, classe);
    EXPECT_EQ(Entrees(s), (QStringList{QStringLiteral("La classe ") + classe->GetLibelle(),
                                       QStringLiteral("Toutes les classes de ") + niveau,
                                       QStringLiteral("Toute l'école")}));
    EXPECT_EQ(s.lblTitreFenetre->text(), QStringLiteral("Suppression d'un conseil de classe"));
    EXPECT_EQ(s.lblConcerne->text(), QStringLiteral("La suppression concerne :"));
    EXPECT_FALSE(s.DateTimePicker1->isEnabled());
    EXPECT_FALSE(s.btnOk->isVisibleTo(&s));
    EXPECT_TRUE(s.btnEfface->isVisibleTo(&s));
    // In delete mode GetDate() gives an empty date, although Init received 10 March.
    EXPECT_EQ(s.GetDate(), TDateTime());
}

TEST_F(DialogueConseil, CloseChecksInBothModes)
{
    ASSERT_NE(classe, nullptr);
    const struct
    {
        const char *cas;
        bool suppression;
        // The index to select in cmbPeriode, then the one in cmbConcerne; -1 leaves the list
        // without a selection.
        int periode;
        int concerne;
        QString avertissement; // empty: closes with OK
    } cas[] = {
        {"create, nothing", false, -1, -1, kPeriode},  {"create, no entry", false, 1, -1, kConcerne},
        {"create, no period", false, -1, 0, kPeriode}, {"create, both", false, 1, 0, QString()},
        {"delete, no period", true, -1, 0, kPeriode},  {"delete, no entry", true, 0, -1, kConcerne},
    };
    // Councils expected so far. All cases share one day, so the count carries over from case to
    // case and their order matters.
    int crees = 0;
    for (const auto &k : cas) {
        SCOPED_TRACE(k.cas);
        TFrmAjoutConseilClasse d;
        d.Init(ecole.get(), eleve, Jour(3, 10), k.suppression, nullptr);
        d.cmbPeriode->setCurrentIndex(k.periode);
        d.cmbConcerne->setCurrentIndex(k.concerne);
        // Must exist before the click, so that a warning is answered with OK and its text kept for
        // the check.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Starts from Rejected, so that an Accepted result can come only from the click.
        d.setResult(QDialog::Rejected);
        if (k.suppression)
            d.btnEffaceClick();
        else
            d.btnOkClick();
        EXPECT_EQ(TextesBoites(boites),
                  k.avertissement.isEmpty() ? QStringList() : QStringList{k.avertissement});
        EXPECT_EQ(d.result(), k.avertissement.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        // Nothing written before both lists have a selection.
        crees += k.avertissement.isEmpty() ? 1 : 0;
        // The count is 0 through the three refused creations and 1 after "create, both". It stays
        // 1 through the two refused deletions, which shows that they removed nothing.
        EXPECT_EQ(Conseils(Jour(3, 10)), crees);
    }
    // Cancel always closes.
    TFrmAjoutConseilClasse d;
    d.Init(ecole.get(), eleve, Jour(3, 10), false, nullptr);
    d.btnNo->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(DialogueConseil, CreateAndDeleteForEachScopeWithTheirQuestions)
{
    ASSERT_NE(classe, nullptr);
    const int niveau = classe->Niveau;
    // Indexed by QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday, so slot 0 is
    // never read. The months below follow the same pattern from 1 to 12.
    static const char *jours[] = {"",      "lundi",    "mardi",  "mercredi",
                                  "jeudi", "vendredi", "samedi", "dimanche"};
    static const char *mois[] = {"",        "janvier", "février",   "mars",    "avril",    "mai",     "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    const struct
    {
        const char *cas;
        // Index in cmbConcerne, in the order checked by EntriesAndModes for a dialog opened on a
        // pupil.
        int entree;
        std::function<bool(const TClasse *)> classes; // null: the pupil alone
        QString question;                             // after the date
    } cas[] = {
        {"pupil", 0, nullptr,
         QStringLiteral(" pour ") + eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM +
             QStringLiteral(" ?")},
        {"class", 1, [&](const TClasse *c) { return c == classe; },
         QStringLiteral(" pour tous les élèves de ") + classe->GetLibelle() + QStringLiteral(" ?")},
        {"level", 2, [&](const TClasse *c) { return c->Niveau == niveau; },
         QStringLiteral(" pour tous les élèves de ") + AnneesEtude.at(niveau) + QStringLiteral(" ?")},
        {"school", 3, [](const TClasse *) { return true; },
         QStringLiteral(" pour tous les élèves de l'école ?")},
    };
    int n = 0;
    for (const auto &k : cas) {
        SCOPED_TRACE(k.cas);
        // Each scope gets its own day, 3 to 6 March, so that one case's councils never enter
        // another's counts.
        const TDateTime date = Jour(3, 2 + ++n);
        // Creation reaches present pupils only, so those who left are not counted; the pupil alone
        // makes 1.
        const int presents = k.classes ? Eleves(k.classes, false) : 1;
        // The second round asks for the same day with another period. It must add no council and
        // must leave the first round's period 2 in place.
        for (int fois = 0; fois < 2; ++fois) {
            TFrmAjoutConseilClasse d;
            d.Init(ecole.get(), eleve, date, false, nullptr);
            d.cmbPeriode->setCurrentIndex(fois == 0 ? 2 : 3);
            d.cmbConcerne->setCurrentIndex(k.entree);
            d.btnOkClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(Conseils(date), presents);
            EXPECT_EQ(Conseils(date, QStringLiteral("PERIODE_BULLETIN = 2")), presents) << "period kept";
        }
        // The pupils who left get a council of that day too, which goes.
        int sortis = 0;
        // Added through each pupil's own list because the dialog makes none for pupils who left.
        // The pupil scope skips this, and sortis stays 0.
        if (k.classes)
            for (int c = 0; c < ecole->NbClasses(); ++c)
                if (k.classes(ecole->GetClasse(c)))
                    for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
                        if (TEleve *e = ecole->GetClasse(c)->GetEleve(i); e->FlgSortie) {
                            TConseilsClasse *l = e->GetConseilsClasse();
                            auto *conseil = new TConseilClasse(l);
                            conseil->DATE_CONSEIL = date;
                            l->Add(conseil);
                            l->Save();
                            ++sortis;
                        }
        // The wording opens differently for a single pupil than for a group. With school.year
        // 2024, the pupil case falls on Monday 3 March 2025 and its date reads "lundi 3 mars",
        // without the year.
        const QString question =
            QStringLiteral("Etes-vous sûr de vouloir effacer définitivement ") +
            (k.classes ? QStringLiteral("le conseil de classe du ")
                       : QStringLiteral("toutes les informations du conseil de classe du ")) +
            QString::fromUtf8(jours[date.ToDate().dayOfWeek()]) + QLatin1Char(' ') +
            QString::number(date.Day()) + QLatin1Char(' ') + QString::fromUtf8(mois[date.Month()]) +
            k.question;
        // No comes first: it must leave every council in place for the Yes that follows to delete.
        for (const MessageAnswer reponse : {MessageAnswer::No, MessageAnswer::Yes}) {
            TFrmAjoutConseilClasse d;
            // A quarter of a day later, 6 in the morning: deletion has to go by the day and not by
            // the exact time.
            d.Init(ecole.get(), eleve, date + 0.25, true, nullptr);
            // The councils were created with index 2, yet they must all go with index 0 selected:
            // the list needs a selection, but the period does not narrow the deletion.
            d.cmbPeriode->setCurrentIndex(0);
            d.cmbConcerne->setCurrentIndex(k.entree);
            ScriptedMessageResponder boites{reponse};
            d.btnEffaceClick();
            EXPECT_EQ(TextesBoites(boites), QStringList{question});
            // Answering No still closes the dialog as accepted, so the result does not tell
            // whether anything was deleted; the count below does.
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(Conseils(date), reponse == MessageAnswer::No ? presents + sortis : 0);
        }
    }
}

} // namespace ouvertureconseil
