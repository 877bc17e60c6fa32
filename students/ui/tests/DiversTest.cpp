// The pages "Sortie", "Transport", "Notes" and "Divers" of the record window.

#include "students/ui/Etudiant_Divers.h"
#include "students/ui/tests/EtudiantFixture.h"

#include "model/school/Class_Organisme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

namespace etudianttest::divers {

// Eight bullets whatever the password, so the masked text does not give away its length.
const QString kMasque = QString(8, QChar(0x2022));

QStringList Coches(const QTreeWidget *liste)
{
    QStringList coches;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches << liste->topLevelItem(i)->text(0);
    return coches;
}

// Keeps the order of the rows, so comparing the result checks the sorting and the absence of
// duplicates as well as the labels.
QStringList Libelles(const QTreeWidget *liste)
{
    QStringList libelles;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        libelles << liste->topLevelItem(i)->text(0);
    return libelles;
}

// Returns nullptr for an unknown label. The tests use the result directly, so they may ask only
// for labels that the list is known to hold.
QTreeWidgetItem *Ligne(const QTreeWidget *liste, const QString &libelle)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->text(0) == libelle)
            return liste->topLevelItem(i);
    return nullptr;
}

QStringList Textes(const ScriptedMessageResponder &boites)
{
    QStringList textes;
    for (const MessageRequest &b : boites.Shown())
        textes << b.text;
    return textes;
}

// What the user types: the box counts as modified, then he leaves it.
void Tape(QLineEdit *edit, const QString &texte)
{
    // insert is used because setText would reset the modified flag, and the pages would then take
    // the text as untouched. With everything selected it replaces the old content. It does not
    // emit editingFinished, so the signal is sent by hand.
    edit->selectAll();
    edit->insert(texte);
    Q_EMIT edit->editingFinished();
}

void Quitte(QWidget *controle)
{
    // Delivers the focus loss directly, so the test does not depend on the window being active.
    // The handler has finished when sendEvent returns.
    QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(controle, &sortie);
}

// Three kinds of exit permission, listed by label: "Fin des cours" (903),
// "Mercredi après-midi" (902), "Midi" (901); the first pupil may leave at
// noon and at the end of the day.
class DiversFixture : public EtudiantFixture
{
protected:
    void SetUp() override
    {
        // The exit types and the pupil's permissions are written before the window is made, so
        // they are already stored when it first reads them.
        Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) VALUES "
                            "(901, 'Midi', 'MI', 1), (902, 'Mercredi après-midi', 'ME', 6), "
                            "(903, 'Fin des cours', 'FC', 1)"));
        MetSorties({901, 903});
        MakeMain();
    }

    // The helpers below read and write the rows of this pupil while the pages show the pupil of
    // the form, so the tests rely on both being the same one.
    int Id() const { return school.studentIds.value(0); }
    TEleve *Eleve() const { return form->Eleve(); }
    // Starts with a space because it is appended directly to the end of a statement.
    QString OuEleve() const { return QStringLiteral(" WHERE ELEVE_ID = ") + QString::number(Id()); }
    QVariant Info(const char *colonne) const
    {
        return Lit(QStringLiteral("SELECT ") + QLatin1String(colonne) + QStringLiteral(" FROM INFO_ELEVE") +
                   OuEleve());
    }
    // Writes to the table behind the back of the loaded pupil and page, so a test has to call
    // Ouvre afterwards to see the change on screen.
    void SetInfo(const QString &affectations) const
    {
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET ") + affectations + OuEleve());
    }

    void MetSorties(const QList<int> &types) const
    {
        // Deleting first makes the call repeatable: the keys start again at 9001 each time and
        // would otherwise collide with those of the previous call.
        Exec(QStringLiteral("DELETE FROM SORTIE_ELEVE") + OuEleve());
        int cle = 9000;
        for (int type : types)
            Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) "
                                "VALUES (%1, %2, %3)")
                     .arg(++cle)
                     .arg(Id())
                     .arg(type));
    }
    QList<int> SortiesStockees() const
    {
        TQuery q(DataModule1->DBItm);
        // Sorted by type, so that the comparison does not depend on the order in which the rows
        // were written.
        q.SQL().Add(QStringLiteral("SELECT TYPE_SORTIE_ID FROM SORTIE_ELEVE") + OuEleve() +
                    QStringLiteral(" ORDER BY TYPE_SORTIE_ID"));
        q.Open();
        QList<int> types;
        for (; !q.Eof(); q.Next())
            types << q.Fields(0).AsInteger();
        return types;
    }

    // The page shown afresh from what is stored.
    void Ouvre(QWidget *page)
    {
        ShowPage(page);
        Show(Eleve());
    }
};

TEST_F(DiversFixture, SortieShowsTheStoredChoice)
{
    struct Cas
    {
        int type;
        const char *bouton;
        bool liste;
        QStringList coches;
    };
    const Cas cas[] = {
        {0, "rbNonAutorise", false, {}},
        {1, "rbAutorise", false, {}},
        {2, "rbExecption", true, {QStringLiteral("Fin des cours"), QStringLiteral("Midi")}},
    };
    TPageSortie *page = form->TabSortie;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.type);
        SetInfo(QStringLiteral("TYPE_SORTIE_AUTO = %1").arg(c.type));
        Ouvre(page);
        EXPECT_EQ(Libelles(page->lstSortie),
                  QStringList({QStringLiteral("Fin des cours"), QStringLiteral("Mercredi après-midi"),
                               QStringLiteral("Midi")}));
        // Of the three buttons exactly the stored one must be checked, and it alone is bold. Type
        // 0 is the refusal, 1 the general permission and 2 the particular permissions, the only
        // one that shows the list.
        for (QRadioButton *b : {page->rbAutorise, page->rbNonAutorise, page->rbExecption}) {
            const bool choisi = b->objectName() == QLatin1String(c.bouton);
            EXPECT_EQ(b->isChecked(), choisi) << b->objectName().toStdString();
            EXPECT_EQ(b->font().bold(), choisi) << b->objectName().toStdString();
        }
        EXPECT_EQ(page->lstSortie->isVisible(), c.liste);
        if (c.liste)
            EXPECT_EQ(Coches(page->lstSortie), c.coches);
    }
}

// The choice is written when the focus leaves the buttons, not on the click. Changing it never
// touches the stored permissions here, so 901 and 903 survive the move to general permission and
// back.
TEST_F(DiversFixture, LeavingTheButtonsStoresTheChoiceAndKeepsThePermissions)
{
    SetInfo(QStringLiteral("TYPE_SORTIE_AUTO = 2"));
    TPageSortie *page = form->TabSortie;
    Ouvre(page);

    page->rbAutorise->click();
    EXPECT_FALSE(page->lstSortie->isVisible());
    EXPECT_EQ(Info("TYPE_SORTIE_AUTO").toInt(), 2) << "a click alone writes nothing";
    Quitte(page->rbAutorise);
    EXPECT_EQ(Info("TYPE_SORTIE_AUTO").toInt(), 1);
    EXPECT_FALSE(page->lstSortie->isVisible());
    EXPECT_EQ(SortiesStockees(), QList<int>({901, 903}));

    // Back to particular permissions: the list starts unticked, the rows
    // stay until the user ticks.
    page->rbExecption->click();
    EXPECT_TRUE(page->lstSortie->isVisible());
    // The list comes back unticked although both rows are still stored, so at this point the
    // screen and the table differ on purpose until a box is ticked.
    EXPECT_TRUE(Coches(page->lstSortie).isEmpty());
    Quitte(page->rbExecption);
    EXPECT_EQ(Info("TYPE_SORTIE_AUTO").toInt(), 2);
    EXPECT_EQ(SortiesStockees(), QList<int>({901, 903}));
}

TEST_F(DiversFixture, TickingInTheListWritesThePermissionsButNotInAPastYear)
{
    struct Cas
    {
        bool anneePassee;
        QList<int> stockees;
    };
    // Both cases start from 901 and 903, tick 902 and untick 901. In a past year nothing is
    // written and 901 and 903 remain; otherwise 902 and 903 are left.
    const Cas cas[] = {{true, {901, 903}}, {false, {902, 903}}};
    SetInfo(QStringLiteral("TYPE_SORTIE_AUTO = 2"));
    TPageSortie *page = form->TabSortie;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.anneePassee);
        MetSorties({901, 903});
        // The rows have just been replaced directly in the table, so the permissions already
        // loaded in the pupil must be dropped before the page is shown again.
        Eleve()->ReleaseSorties();
        form->Ecole()->AnneePassee = c.anneePassee;
        Ouvre(page);
        // Setting the state from code emits the same change signal as a tick by the user, which is
        // what makes the page write.
        Ligne(page->lstSortie, QStringLiteral("Mercredi après-midi"))->setCheckState(0, Qt::Checked);
        Ligne(page->lstSortie, QStringLiteral("Midi"))->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(SortiesStockees(), c.stockees);
    }
}

TEST_F(DiversFixture, TheBusLineIsAskedAndEachMeansListedOnce)
{
    struct Etape
    {
        const char *bouton;
        std::optional<QString> reponse; // none: "Annuler"
        QStringList liste;
    };
    const QString bus = QStringLiteral("En bus");
    const QString ligne12 = QStringLiteral("En bus : Ligne 12");
    const QString pied = QStringLiteral("A pied");
    // The steps build on each other, as the list is not emptied in between. Blanks alone give
    // plain "En bus", " 12 " is trimmed to "Ligne 12", the same line again adds nothing, and a
    // cancelled question leaves the list as it was.
    const Etape etapes[] = {
        {"rbTabCar", QStringLiteral("   "), {bus}},
        {"rbTabCar", QStringLiteral(" 12 "), {bus, ligne12}},
        {"rbTabCar", QStringLiteral("12"), {bus, ligne12}},
        {"rbTabCar", std::nullopt, {bus, ligne12}},
        {"rbTabPied", std::nullopt, {bus, ligne12, pied}},
        {"rbTabPied", std::nullopt, {bus, ligne12, pied}},
    };
    TPageTransport *page = form->TabTransport;
    for (const Etape &e : etapes) {
        SCOPED_TRACE(e.reponse.value_or(QStringLiteral("<annulé>")).toStdString() + e.bouton);
        QStringList questions;
        // The cast is unchecked, so it holds only as long as the input dialog is the one dialog
        // these buttons open. Recording title and label also shows that the walking button asks
        // nothing.
        ScopedModalHandler reponse([&](QDialog &d) {
            auto &q = static_cast<QInputDialog &>(d);
            questions << q.windowTitle() + QLatin1Char('|') + q.labelText();
            if (!e.reponse)
                return int(QDialog::Rejected);
            q.setTextValue(*e.reponse);
            return int(QDialog::Accepted);
        });
        auto *bouton = page->findChild<QRadioButton *>(QString::fromLatin1(e.bouton));
        ASSERT_NE(bouton, nullptr);
        bouton->click();
        EXPECT_EQ(Libelles(page->ListView1), e.liste);
        // The button must not stay checked, since the next step may click the same one again and a
        // radio button that is already checked would not change state.
        EXPECT_FALSE(bouton->isChecked());
        const bool estBus = QLatin1String(e.bouton) == QLatin1String("rbTabCar");
        EXPECT_EQ(questions, estBus ? QStringList({QStringLiteral("Ligne de bus|Veuillez indiquer la ligne de bus : ")})
                                    : QStringList());
    }
}

TEST_F(DiversFixture, TickingAMeansOfTransportOffersItsRemoval)
{
    struct Cas
    {
        MessageAnswer reponse;
        QStringList reste;
    };
    // The same row is used for both answers: after No it must still be there for the second case
    // to remove.
    const Cas cas[] = {{MessageAnswer::No, {QStringLiteral("En train")}}, {MessageAnswer::Yes, {}}};
    TPageTransport *page = form->TabTransport;
    page->rbTrain->click();
    for (const Cas &c : cas) {
        ScriptedMessageResponder boites({c.reponse});
        page->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // Runs whatever the tick has queued while the responder is still in scope to answer the
        // question.
        QCoreApplication::processEvents();
        EXPECT_EQ(Textes(boites), QStringList({QStringLiteral("Enlever ce moyen de transport ?")}));
        EXPECT_EQ(Libelles(page->ListView1), c.reste);
        // After No the tick must be taken back as well. Otherwise ticking the row in the next case
        // would change nothing and raise no question.
        EXPECT_TRUE(Coches(page->ListView1).isEmpty());
    }
}

TEST_F(DiversFixture, NotesAreSavedAndAFailedSaveIsToldAndCanBeRetried)
{
    struct Cas
    {
        bool echec;
        QVariant stockee;
        bool boutonActif;
    };
    // Contains an apostrophe and double quotes, so a save that built its statement without proper
    // quoting would fail or store something else.
    const QString texte = QStringLiteral("Allergie aux arachides, l'\"EpiPen\" est au secrétariat");
    // The failure comes first and the text is not typed again, so the second case proves that the
    // memo and its button survive a failed save.
    const Cas cas[] = {{true, QVariant(), true}, {false, texte, false}};
    Exec(QStringLiteral("UPDATE ELEVES SET NOTES = NULL") + OuEleve());
    TPageNotes *page = form->TabNotes;
    Ouvre(page);
    EXPECT_FALSE(page->btnSaveMemo->isEnabled());
    page->memNotes->insertPlainText(texte);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.echec);
        ASSERT_TRUE(page->btnSaveMemo->isEnabled());
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        // Renaming the column makes the save fail in the database itself. It is renamed back right
        // after the click, because the check below reads NOTES again.
        if (c.echec)
            Exec(QStringLiteral("ALTER TABLE ELEVES RENAME COLUMN NOTES TO NOTES_HS"));
        page->btnSaveMemo->click();
        if (c.echec)
            Exec(QStringLiteral("ALTER TABLE ELEVES RENAME COLUMN NOTES_HS TO NOTES"));
        EXPECT_EQ(boites.Shown().size(), c.echec ? 1 : 0);
        if (c.echec && !boites.Shown().isEmpty())
            EXPECT_EQ(boites.Shown().first().kind, MessageKind::Error);
        EXPECT_EQ(Lit(QStringLiteral("SELECT NOTES FROM ELEVES") + OuEleve()), c.stockee);
        EXPECT_EQ(page->btnSaveMemo->isEnabled(), c.boutonActif);
    }
}

TEST_F(DiversFixture, PaymentStateFollowsTheLibraryFeesSetting)
{
    const QString avertissement =
        QStringLiteral("Cette fonction est désormais gérée au niveau du module des frais scolaires.");
    struct Cas
    {
        bool fraisBibl;
        bool paye;
        bool coche;
        QVariant stocke;
        QStringList boites;
    };
    // With the library fees setting on, ticking is refused with the warning and nothing is stored,
    // but a payment already recorded can still be unticked without a message. With it off, the
    // click stores '1' or clears the value.
    const Cas cas[] = {
        {true, false, false, QVariant(), {avertissement}},
        {true, true, false, QVariant(), {}},
        {false, false, true, QStringLiteral("1"), {}},
        {false, true, false, QVariant(), {}},
    };
    TPageDivers *page = form->TabDivers;
    for (const Cas &c : cas) {
        SCOPED_TRACE(testing::Message() << c.fraisBibl << c.paye);
        GlobalParams.FRAIS_BIBL = c.fraisBibl;
        // The stored state is prepared before the page is opened, so that the single click below
        // starts from the checked or unchecked box that the case needs.
        SetInfo(c.paye ? QStringLiteral("BIBLIO_PAYE = '1'") : QStringLiteral("BIBLIO_PAYE = NULL"));
        Ouvre(page);
        ASSERT_EQ(page->cbPaiementOk->isChecked(), c.paye);
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        page->cbPaiementOk->click();
        EXPECT_EQ(page->cbPaiementOk->isChecked(), c.coche);
        EXPECT_EQ(Info("BIBLIO_PAYE"), c.stocke);
        EXPECT_EQ(Textes(boites), c.boites);
    }
}

TEST_F(DiversFixture, ThePaymentRemarkIsRefusedUnderLibraryFees)
{
    const QString avertissement =
        QStringLiteral("Cette fonction est désormais gérée au niveau du module des frais scolaires.");
    struct Cas
    {
        bool fraisBibl;
        QString affiche;
        QString stockee;
        QStringList boites;
    };
    const QString tapee = QStringLiteral("Payé en liquide le 3/9");
    // A refused remark leaves the box empty instead of bringing back the old text, while the
    // stored "Ancienne remarque" is not touched.
    const Cas cas[] = {
        {true, QString(), QStringLiteral("Ancienne remarque"), {avertissement}},
        {false, tapee, tapee, {}},
    };
    TPageDivers *page = form->TabDivers;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.fraisBibl);
        GlobalParams.FRAIS_BIBL = c.fraisBibl;
        SetInfo(QStringLiteral("REMARQUE_PAIEMENT = 'Ancienne remarque'"));
        Ouvre(page);
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        Tape(page->edRemarquePaiement, tapee);
        EXPECT_EQ(page->edRemarquePaiement->text(), c.affiche);
        EXPECT_EQ(Info("REMARQUE_PAIEMENT").toString(), c.stockee);
        EXPECT_EQ(Textes(boites), c.boites);
    }
}

TEST_F(DiversFixture, CommitmentsAccessKeepsItsPasswordAndShowsItOnlyOnRequest)
{
    SetInfo(QStringLiteral("MAIL_PASSWORD = NULL, CODE_LOGIN = NULL"));
    TPageDivers *page = form->TabDivers;
    Ouvre(page);
    EXPECT_FALSE(page->cbAccesPIA->isChecked());
    EXPECT_TRUE(page->edMotDePasse->text().isEmpty());
    EXPECT_FALSE(page->btnAfficherMotDePasse->isEnabled());

    page->cbAccesPIA->click();
    const QVariant chiffre = Info("MAIL_PASSWORD");
    const QString code = Info("CODE_LOGIN").toString();
    const QString motDePasse = Eleve()->GetMailPassword();
    // These guards give the later comparisons their meaning: with an empty password or code, the
    // masked and visible texts would prove nothing.
    ASSERT_FALSE(chiffre.isNull());
    ASSERT_FALSE(code.isEmpty());
    ASSERT_FALSE(motDePasse.isEmpty());
    // The masked and the visible text differ only in the password, so the code may be read at any
    // time.
    const QString masque = QStringLiteral("( code : ") + code + QStringLiteral("  mot de passe: ") + kMasque + QStringLiteral(" )");
    const QString visible =
        QStringLiteral("( code : ") + code + QStringLiteral("  mot de passe: ") + motDePasse + QStringLiteral(" )");
    EXPECT_EQ(page->edMotDePasse->text(), masque);

    // Once more while checked: the family's password and login stay.
    page->cbAccesPIAMouseUp();
    EXPECT_EQ(Info("MAIL_PASSWORD"), chiffre);
    EXPECT_EQ(Info("CODE_LOGIN").toString(), code);
    EXPECT_EQ(page->edMotDePasse->text(), masque);

    page->btnAfficherMotDePasse->click();
    EXPECT_EQ(page->edMotDePasse->text(), visible);
    page->btnAfficherMotDePasse->click();
    EXPECT_EQ(page->edMotDePasse->text(), masque);

    // Shown again: checked from what is stored, masked.
    page->btnAfficherMotDePasse->click();
    // The password was made visible just before, so this also checks that showing the page again
    // hides it.
    Ouvre(page);
    EXPECT_TRUE(page->cbAccesPIA->isChecked());
    EXPECT_EQ(page->edMotDePasse->text(), masque);

    // Unticking erases the stored password and the text, and the button that shows the password is
    // disabled again since nothing is left to show.
    page->cbAccesPIA->click();
    EXPECT_TRUE(Info("MAIL_PASSWORD").toString().isEmpty());
    EXPECT_TRUE(page->edMotDePasse->text().isEmpty());
    EXPECT_FALSE(page->btnAfficherMotDePasse->isEnabled());
}

TEST_F(DiversFixture, OutsideBodyIsShownChosenAndCleared)
{
    const QString aucun = QStringLiteral(
        "Aucun organisme extérieur existants veuillez en ajouter dans l'administration de Quio");
    struct Cas
    {
        const char *nom;
        bool organismes;
        int stocke; // 0: none
        bool coche, visible; // as loaded
        QVariant apresClic;
        bool cocheApres, visibleApres;
        QStringList boites;
    };
    // The first tick takes the first body of the list, 71. An id that no longer exists, 999, still
    // shows the box as checked but hides the list, and unticking clears it like any other.
    const Cas cas[] = {
        {"sans organisme dans l'année", false, 0, false, false, QVariant(), false, false, {aucun}},
        {"premier choix", true, 0, false, false, 71, true, true, {}},
        {"décoché", true, 72, true, true, QVariant(), false, false, {}},
        {"organisme disparu, décoché caché", true, 999, true, false, QVariant(), false, false, {}},
    };
    TPageDivers *page = form->TabDivers;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Exec(QStringLiteral("DELETE FROM ORGANISME_EXTERIEUR"));
        if (c.organismes)
            Exec(QStringLiteral("INSERT INTO ORGANISME_EXTERIEUR (ORGANISME_ID, NOM) VALUES "
                                "(71, 'CPAS de Namur'), (72, 'SAJ Liège')"));
        // The school keeps the bodies it has loaded, so that list is dropped after the table is
        // rewritten; otherwise the page could offer those of the previous case.
        form->Ecole()->Organismes.reset();
        SetInfo(c.stocke ? QStringLiteral("ORGANISME_ID = %1").arg(c.stocke) : QStringLiteral("ORGANISME_ID = NULL"));
        Ouvre(page);
        EXPECT_EQ(page->cbFacturer->isChecked(), c.coche);
        EXPECT_EQ(page->cmbOrganisme->isVisible(), c.visible);
        EXPECT_EQ(page->lblOrganisme->isVisible(), c.visible);
        if (c.visible)
            EXPECT_EQ(page->cmbOrganisme->currentData().toInt(), c.stocke);

        ScriptedMessageResponder boites({MessageAnswer::Ok});
        page->cbFacturer->click();
        // Null is checked separately because toInt() turns it into 0, which would hide the
        // difference between a cleared column and a stored 0.
        if (c.apresClic.isNull())
            EXPECT_TRUE(Info("ORGANISME_ID").isNull());
        else
            EXPECT_EQ(Info("ORGANISME_ID").toInt(), c.apresClic.toInt());
        EXPECT_EQ(page->cbFacturer->isChecked(), c.cocheApres);
        EXPECT_EQ(page->cmbOrganisme->isVisible(), c.visibleApres);
        EXPECT_EQ(Textes(boites), c.boites);
    }

    // Another body chosen in the list.
    page->cbFacturer->click();
    // The last case left the box unticked with both bodies still in the table, so the click
    // selects 71 again and gives a known starting point.
    ASSERT_EQ(Info("ORGANISME_ID").toInt(), 71);
    page->cmbOrganisme->setCurrentIndex(page->cmbOrganisme->findData(72));
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand to trigger the save.
    Q_EMIT page->cmbOrganisme->activated(page->cmbOrganisme->currentIndex());
    EXPECT_EQ(Info("ORGANISME_ID").toInt(), 72);
}

TEST_F(DiversFixture, ChildcareRateBadgeAndAuthorisedPersonAreWrittenWhenChanged)
{
    SetInfo(QStringLiteral("TARIF_GARDERIE = 1"));
    TPageDivers *divers = form->TabDivers;
    Ouvre(divers);
    // The stored rate counts from 0 and the label from 1: 1 is shown as "Tarif 2", and choosing
    // index 2 stores 2.
    EXPECT_EQ(divers->cmbTarifGarderie->currentText(), QStringLiteral("Tarif 2"));
    divers->cmbTarifGarderie->setCurrentIndex(2);
    Q_EMIT divers->cmbTarifGarderie->activated(2);
    EXPECT_EQ(Info("TARIF_GARDERIE").toInt(), 2);

    struct Cas
    {
        QWidget *page;
        QLineEdit *edit;
        const char *table, *colonne;
    };
    const Cas cas[] = {
        {divers, divers->edNumeroCarte, "ELEVES", "CODE_CARTE"},
        {form->TabSortie, form->TabSortie->edReponsableAutoriseSortie, "INFO_ELEVE", "PERSONNE_AUTORISEE"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.colonne);
        const QString lecture = QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.colonne), QLatin1String(c.table)) + OuEleve();
        Ouvre(c.page);
        // Both kinds of quote are typed so that the test also covers how the value is passed to
        // the database.
        Tape(c.edit, QStringLiteral("O'Brien \"tante\""));
        EXPECT_EQ(Lit(lecture).toString(), QStringLiteral("O'Brien \"tante\""));
        // Leaving again without typing leaves what another station wrote.
        Exec(QStringLiteral("UPDATE %1 SET %2 = 'ailleurs'").arg(QLatin1String(c.table), QLatin1String(c.colonne)) + OuEleve());
        // The box is left a second time without typing, after the row was changed directly. The
        // page must write only a modified text, so "ailleurs" stays; this requires the modified
        // flag to be cleared after the first save.
        Q_EMIT c.edit->editingFinished();
        EXPECT_EQ(Lit(lecture).toString(), QStringLiteral("ailleurs"));
    }
}

} // namespace etudianttest::divers
