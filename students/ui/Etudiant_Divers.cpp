/*
 * Shows and edits a pupil's exit permissions, means of transport, notes and assorted settings, one
 * page class for each. A page's Charge fills its controls from the window's current pupil and
 * keeps a copy of several of the values shown. User actions then go through DiversEcrit to the
 * pupil's setters, often with that copy as the old value, and the copy moves on only once the
 * write has succeeded. Filling must not look like a user action, so pages block signals, set boxes
 * silently or listen to signals that code does not trigger. The transport page is the exception:
 * its list lives in the widget alone.
 */
#include "students/ui/Etudiant_Divers.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Class_Organisme.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/TexteAffiche.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shown by both payment handlers when GlobalParams.FRAIS_BIBL is set, in place of writing the
// value.
const QString kDiversFraisGeres =
    QStringLiteral("Cette fonction est désormais gérée au niveau du module des frais scolaires.");
const QString kDiversAucunOrganisme =
    QStringLiteral("Aucun organisme extérieur existants veuillez en ajouter dans l'administration de Quio");
// Always the same length, so that the mask does not tell the password's.
const QString kDiversMasque = QString(8, QChar(0x2022));

// Runs a setter of the pupil. The setters show their own box ("Aucune mise à
// jour n'a été effectuée." and why) before raising, so the error is told
// once; the caller learns whether the value was written.
template <typename F>
bool DiversEcrit(F &&ecriture)
{
    // Both handlers fall through to the false below, which lets a caller put its control back or
    // keep its old copy. Exceptions of other types are not caught here and reach the caller.
    try {
        ecriture();
        return true;
    } catch (const Secrets::ESecretError &e) {
        // Not the setters' box: the workstation's key is the matter.
        ShowError(e.Message());
    } catch (const Exception &) {
    }
    return false;
}

void DiversGras(QRadioButton *bouton, bool gras)
{
    QFont police = bouton->font();
    // A new font lays the button out again, even the same one.
    if (police.bold() == gras)
        return;
    police.setBold(gras);
    bouton->setFont(police);
}

// A length of 0 or less leaves Qt's default limit on the edit; a positive one becomes its maximum.
QLineEdit *DiversEdit(QWidget *parent, const char *nom, int longueur)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nom));
    if (longueur > 0)
        e->setMaxLength(longueur);
    return e;
}

// Returns the pointer it was given with its own type, so that a control can be created, named and
// assigned in one expression.
template <typename T>
T *DiversNomme(T *controle, const char *nom)
{
    controle->setObjectName(QString::fromLatin1(nom));
    return controle;
}

// Leaving one of the watched controls runs the handler.
class TDiversSortieFocus : public QObject
{
public:
    // The parent owns the filter, but a page may delete it earlier. The filter watches nothing
    // until installEventFilter is called on a control.
    TDiversSortieFocus(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event is observed, not consumed: the action runs first, then the base class lets the
        // control handle its own loss of focus.
        if (event->type() == QEvent::FocusOut)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---------------------------------------------------------------- Sortie

TPageSortie::TPageSortie(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    rbAutorise = DiversNomme(new QRadioButton(QStringLiteral("L'élève est autorisé à sortir"), this), "rbAutorise");
    rbNonAutorise =
        DiversNomme(new QRadioButton(QStringLiteral("L'élève n'est pas autorisé à sortir"), this), "rbNonAutorise");
    rbExecption = DiversNomme(
        new QRadioButton(QStringLiteral("L'élève possède des autorisations de sortie particulières"), this),
        "rbExecption");
    racine->addWidget(rbAutorise);
    racine->addWidget(rbNonAutorise);
    racine->addWidget(rbExecption);

    lstSortie = DiversNomme(new QTreeWidget(this), "lstSortie");
    lstSortie->setColumnCount(2);
    lstSortie->setHeaderLabels({QStringLiteral("Liste des autorisations de sortie"), QString()});
    lstSortie->setRootIsDecorated(false);
    // With the last section no longer stretching, column 0 takes the free width and the code
    // column keeps its own.
    lstSortie->header()->setStretchLastSection(false);
    lstSortie->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    racine->addWidget(lstSortie, 1);

    auto *personne = new QHBoxLayout;
    personne->addWidget(new QLabel(QStringLiteral("Personne autorisée à reprendre l'élève :"), this));
    edReponsableAutoriseSortie = DiversEdit(this, "edReponsableAutoriseSortie", 0);
    LieAColonne(edReponsableAutoriseSortie, QStringLiteral("INFO_ELEVE"), QStringLiteral("PERSONNE_AUTORISEE"));
    personne->addWidget(edReponsableAutoriseSortie, 1);
    racine->addLayout(personne);

    // Connected to clicked, which setChecked does not emit, so Choisit can change the buttons
    // during a load without running these handlers.
    connect(rbAutorise, &QRadioButton::clicked, this, [this] { rbAutoriseClick(); });
    connect(rbNonAutorise, &QRadioButton::clicked, this, [this] { rbNonAutoriseClick(); });
    connect(rbExecption, &QRadioButton::clicked, this, [this] { rbExecptionClick(); });
    // A click changes only the display. The type is stored by rbAutoriseExit, when the focus
    // leaves one of the three buttons.
    m_sortieBoutons = new TDiversSortieFocus(this, [this] { rbAutoriseExit(); });
    for (QRadioButton *b : {rbAutorise, rbNonAutorise, rbExecption})
        b->installEventFilter(m_sortieBoutons);
    // The check state is what the user changes in the list; the loader and
    // the buttons fill it with the signals blocked.
    connect(lstSortie, &QTreeWidget::itemChanged, this, [this] { lstSortieClick(); });
    connect(edReponsableAutoriseSortie, &QLineEdit::editingFinished, this,
            [this] { edReponsableAutoriseSortieExit(); });
    // The list has a meaning for type 2 alone, so it stays hidden until Charge or a click on
    // rbExecption shows it.
    lstSortie->hide();
}

// A focused button loses its focus while it is destroyed: the page is
// gone by then.
TPageSortie::~TPageSortie()
{
    // Qt takes a deleted object off the filter lists. This has to happen here, because the base
    // destructors that destroy the child buttons run after this body, when the handler's members
    // no longer exist.
    delete m_sortieBoutons;
}

// Rebuilds the rows, clears the choice, then applies what the pupil has stored. The window must
// have a current pupil.
void TPageSortie::Charge()
{
    TEleve *eleve = Fenetre().Eleve();
    {
        // Setting a check state emits itemChanged. Unblocked, the first row added would run
        // lstSortieClick, which removes each unticked type from the pupil and saves.
        const QSignalBlocker bloque(lstSortie);
        lstSortie->clear();
        if (TLibSorties *types = Fenetre().LibSorties())
            for (int i = 0; i < types->Count(); ++i) {
                const TSortie *type = types->GetItem(i);
                auto *item = new QTreeWidgetItem(lstSortie, {type->LIBELLE, type->CODE_SORTIE});
                // The type's id travels with the row. Loading, saving and restoring ticks find the
                // type through this role, not through the label or the row's position.
                item->setData(0, Qt::UserRole, type->Id);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
    }
    // Starts from no choice at all, so a stored type other than 0, 1 or 2 leaves the three buttons
    // unchecked and the list hidden.
    Choisit(nullptr);
    lstSortie->hide();
    // 0 is not allowed out, 1 is allowed, 2 is allowed under the permissions ticked in the list.
    // TypeChoisi has to return the same numbers, since rbAutoriseExit compares the two.
    m_typeSortie = eleve->GetTypeSortieAuto();
    switch (m_typeSortie) {
    case 0:
        Choisit(rbNonAutorise);
        break;
    case 1:
        Choisit(rbAutorise);
        break;
    case 2: {
        Choisit(rbExecption);
        lstSortie->show();
        const TSortiesEleve *sorties = eleve->GetSorties();
        // Ticking the stored permissions is part of the load. Unblocked, the first tick would save
        // the list while the remaining stored rows were still unticked.
        const QSignalBlocker bloque(lstSortie);
        for (int i = 0; i < lstSortie->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lstSortie->topLevelItem(i);
            if (sorties->Contient(item->data(0, Qt::UserRole).toInt()))
                item->setCheckState(0, Qt::Checked);
        }
        break;
    }
    default:
        break;
    }
    m_personneAffichee = eleve->GetPersonneAutorisee();
    AfficheTexte(edReponsableAutoriseSortie, m_personneAffichee);
    // The exit handler relies on this flag: with it cleared, passing through the edit without
    // typing writes nothing.
    edReponsableAutoriseSortie->setModified(false);
}

// Checks one button (none with null) and makes it the bold one.
void TPageSortie::Choisit(QRadioButton *choisi)
{
    // Works on the three buttons in turn. With rbAutorise checked and a null argument, rbAutorise
    // takes the second branch and is unchecked, the others are left alone, and none ends up bold.
    for (QRadioButton *b : {rbAutorise, rbNonAutorise, rbExecption}) {
        if (b == choisi) {
            b->setChecked(true);
        } else if (b->isChecked()) {
            // An exclusive button cannot be unchecked alone.
            b->setAutoExclusive(false);
            b->setChecked(false);
            // Exclusivity is put back at once, otherwise later clicks could leave two buttons
            // checked together.
            b->setAutoExclusive(true);
        }
        DiversGras(b, b == choisi);
    }
}

// Gives the checked button as the stored number, or -1 when none is checked, which rbAutoriseExit
// takes as nothing to write.
int TPageSortie::TypeChoisi() const
{
    if (rbNonAutorise->isChecked())
        return 0;
    if (rbAutorise->isChecked())
        return 1;
    if (rbExecption->isChecked())
        return 2;
    return -1;
}

void TPageSortie::rbAutoriseClick()
{
    Choisit(rbAutorise);
    lstSortie->hide();
}

void TPageSortie::rbNonAutoriseClick()
{
    Choisit(rbNonAutorise);
    lstSortie->hide();
}

// The boxes start empty even if the pupil has stored permissions. With types 3 and 5 stored,
// ticking 5 afterwards makes lstSortieClick remove 3, keep 5 and save. The blocker is what
// prevents the clearing itself from removing both.
void TPageSortie::rbExecptionClick()
{
    Choisit(rbExecption);
    // The stored permissions stay until the user ticks in the list.
    const QSignalBlocker bloque(lstSortie);
    for (int i = 0; i < lstSortie->topLevelItemCount(); ++i)
        lstSortie->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    lstSortie->show();
}

// Serves the three buttons, whichever one loses the focus, and reads the choice from their checked
// state.
void TPageSortie::rbAutoriseExit()
{
    if (!Fenetre().EleveAffiche())
        return;
    // Brings the list back in line with the checked button, including when no type has to be
    // written.
    lstSortie->setVisible(rbExecption->isChecked());
    const int type = TypeChoisi();
    // Passing through the buttons without changing the choice writes nothing.
    if (type < 0 || type == m_typeSortie)
        return;
    TEleve *eleve = Fenetre().Eleve();
    // A negative previous type is handed over as 0. When the write fails m_typeSortie keeps its
    // old value, so the next loss of focus tries again.
    if (DiversEcrit([&] { eleve->SetTypeSortieAuto(type, std::max(m_typeSortie, 0)); }))
        m_typeSortie = type;
}

// Aligns the pupil's permissions with the whole list rather than with the changed row, because
// after rbExecptionClick the boxes may differ from what is stored on several rows. A past school
// year is never written from here.
void TPageSortie::lstSortieClick()
{
    if (!Fenetre().EleveAffiche() || Fenetre().AnneePassee())
        return;
    TEleve *eleve = Fenetre().Eleve();
    TSortiesEleve *sorties = eleve->GetSorties();
    for (int i = 0; i < lstSortie->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lstSortie->topLevelItem(i);
        const int type = item->data(0, Qt::UserRole).toInt();
        if (item->checkState(0) == Qt::Checked)
            sorties->Ajoute(type);
        else
            sorties->Retire(type);
    }
    try {
        sorties->Save();
    } catch (const Exception &e) {
        // The list in memory holds changes that were not written: read the
        // stored ones again so that the list shows the truth.
        eleve->ReleaseSorties();
        ShowError(QStringLiteral("Les autorisations de sortie n'ont pas été enregistrées.\n") + e.Message());
        const TSortiesEleve *stockees = eleve->GetSorties();
        // Restoring the ticks must not count as a user change, which would start another save from
        // inside the failure handling.
        const QSignalBlocker bloque(lstSortie);
        for (int i = 0; i < lstSortie->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = lstSortie->topLevelItem(i);
            item->setCheckState(0, stockees->Contient(item->data(0, Qt::UserRole).toInt()) ? Qt::Checked
                                                                                            : Qt::Unchecked);
        }
    }
}

void TPageSortie::edReponsableAutoriseSortieExit()
{
    // editingFinished comes on Enter and again when the focus leaves. The modified flag, cleared
    // after a successful write, stops the second one; after a failure it stays set and the next
    // exit tries again.
    if (!Fenetre().EleveAffiche() || !edReponsableAutoriseSortie->isModified())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const QString personne = edReponsableAutoriseSortie->text();
    if (DiversEcrit([&] { eleve->SetPersonneAutorisee(personne, m_personneAffichee); })) {
        m_personneAffichee = personne;
        edReponsableAutoriseSortie->setModified(false);
    }
}

// ---------------------------------------------------------------- Transport

TPageTransport::TPageTransport(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QHBoxLayout(this);
    ListView1 = DiversNomme(new QTreeWidget(this), "ListView1");
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({QStringLiteral("Moyen de transport")});
    ListView1->setRootIsDecorated(false);
    racine->addWidget(ListView1, 1);
    auto *boutons = new QVBoxLayout;
    // Builds one transport button. The buttons serve as triggers, not as a choice, and an
    // exclusive button could not be unchecked alone, so exclusivity is turned off to let
    // AjouteMoyen release them.
    auto bouton = [this, boutons](const char *nom, const char *libelle) {
        auto *b = DiversNomme(new QRadioButton(QString::fromUtf8(libelle), this), nom);
        b->setAutoExclusive(false);
        boutons->addWidget(b);
        return b;
    };
    rbTabPied = bouton("rbTabPied", "Pied");
    rbTabVoiture = bouton("rbTabVoiture", "Voiture");
    rbTabCar = bouton("rbTabCar", "Bus");
    rbTrain = bouton("rbTrain", "Train");
    boutons->addStretch(1);
    racine->addLayout(boutons);

    connect(rbTabPied, &QRadioButton::clicked, this, [this] { rbTabPiedClick(); });
    connect(rbTabVoiture, &QRadioButton::clicked, this, [this] { rbTabVoitureClick(); });
    connect(rbTabCar, &QRadioButton::clicked, this, [this] { rbTabCarClick(); });
    connect(rbTrain, &QRadioButton::clicked, this, [this] { rbTrainClick(); });
    // The question and the removal wait until the view has finished with the
    // item whose box was ticked.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // Unticking also emits itemChanged. Leaving here means that resetting a box never asks the
        // removal question.
        if (item->checkState(0) != Qt::Checked)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, item] {
                // The list may have been cleared before the queued call runs, for instance by
                // loading another pupil. The pointer is therefore looked up in the list before the
                // item is read.
                if (ListView1->indexOfTopLevelItem(item) >= 0)
                    ListView1Change(item);
            },
            Qt::QueuedConnection);
    });
}

// Reloading the same pupil keeps the rows added so far; a different ELEVE_ID empties the list.
void TPageTransport::Charge()
{
    // Nothing is stored: another pupil starts with an empty list.
    const int eleveId = Fenetre().Eleve()->ELEVE_ID;
    if (eleveId != m_eleveId)
        ListView1->clear();
    m_eleveId = eleveId;
}

// Adds a row unless one has exactly the same text. A second "En train" is ignored, while "En bus :
// Ligne 12" and "En bus : Ligne 14" stand side by side.
void TPageTransport::AjouteMoyen(const QString &libelle, QRadioButton *bouton)
{
    bool present = false;
    for (int i = 0; i < ListView1->topLevelItemCount() && !present; ++i)
        present = ListView1->topLevelItem(i)->text(0) == libelle;
    if (!present) {
        const QSignalBlocker bloque(ListView1);
        auto *item = new QTreeWidgetItem(ListView1, {libelle});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Releases the button whether or not a row was added, so it is ready for the next click.
    bouton->setChecked(false);
}

void TPageTransport::rbTabPiedClick()
{
    AjouteMoyen(QStringLiteral("A pied"), rbTabPied);
}

void TPageTransport::rbTabVoitureClick()
{
    AjouteMoyen(QStringLiteral("En voiture"), rbTabVoiture);
}

void TPageTransport::rbTrainClick()
{
    AjouteMoyen(QStringLiteral("En train"), rbTrain);
}

void TPageTransport::rbTabCarClick()
{
    QInputDialog question(this);
    question.setObjectName(QStringLiteral("dlgLigneBus"));
    question.setInputMode(QInputDialog::TextInput);
    question.setWindowTitle(QStringLiteral("Ligne de bus"));
    question.setLabelText(QStringLiteral("Veuillez indiquer la ligne de bus : "));
    if (ShowModal(question) == QDialog::Accepted) {
        // Surrounding blanks are dropped: " 12 " gives "En bus : Ligne 12", while blanks alone
        // give plain "En bus".
        const QString ligne = question.textValue().trimmed();
        AjouteMoyen(ligne.isEmpty() ? QStringLiteral("En bus") : QStringLiteral("En bus : Ligne ") + ligne, rbTabCar);
    }
    // Needed when the dialog is cancelled: the click has already checked the button and
    // AjouteMoyen was not called to release it.
    rbTabCar->setChecked(false);
}

void TPageTransport::ListView1Change(QTreeWidgetItem *item)
{
    // Tested again because this call was queued: the box may have been unticked since.
    if (!item || item->checkState(0) != Qt::Checked)
        return;
    if (AskConfirmation(QStringLiteral("Enlever ce moyen de transport ?"))) {
        // Deleting a tree item also takes its row out of the widget. The item must not be touched
        // afterwards, hence the return.
        delete item;
        return;
    }
    const QSignalBlocker bloque(ListView1);
    // After a refusal the box goes back to unticked, so that ticking it again can ask again.
    item->setCheckState(0, Qt::Unchecked);
}

// ---------------------------------------------------------------- Notes

TPageNotes::TPageNotes(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    btnSaveMemo = DiversNomme(new QToolButton(this), "btnSaveMemo");
    btnSaveMemo->setText(QStringLiteral("Enregistrer"));
    btnSaveMemo->setToolTip(QStringLiteral("Enregistrer la remarque"));
    // Nothing can be saved until memNotesChange sees a modified document.
    btnSaveMemo->setEnabled(false);
    barre->addWidget(btnSaveMemo);
    barre->addStretch(1);
    racine->addLayout(barre);
    memNotes = DiversNomme(new QPlainTextEdit(this), "memNotes");
    LieAColonne(memNotes, QStringLiteral("ELEVES"), QStringLiteral("NOTES"));
    racine->addWidget(memNotes, 1);

    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] { memNotesChange(); });
    connect(btnSaveMemo, &QToolButton::clicked, this, [this] { btnSaveMemoClick(); });
}

// Loads the remark together with the pupil's id and school year. Text still unsaved for a
// different pupil is replaced here, so Enregistre has to run before that load if the text is to be
// kept.
void TPageNotes::Charge()
{
    const TEleve *eleve = Fenetre().Eleve();
    // A page change, or the same pupil shown again, keeps what is typed.
    if (Modifiee() && eleve->ELEVE_ID == m_eleveId) {
        btnSaveMemo->setEnabled(true);
        return;
    }
    {
        const QSignalBlocker bloque(memNotes);
        m_notesAffichees = eleve->GetNotes();
        memNotes->setPlainText(m_notesAffichees);
        // Modifiee rests on this flag, so the loaded text must count as unmodified.
        memNotes->document()->setModified(false);
    }
    m_eleveId = eleve->ELEVE_ID;
    m_annee = eleve->AnneeScolaire;
    btnSaveMemo->setEnabled(false);
}

void TPageNotes::memNotesChange()
{
    btnSaveMemo->setEnabled(memNotes->document()->isModified());
}

// An m_eleveId of 0 means that no pupil's remark is held, and the text then never counts as
// modified, whatever the document says.
bool TPageNotes::Modifiee() const
{
    return m_eleveId > 0 && memNotes->document()->isModified();
}

void TPageNotes::btnSaveMemoClick()
{
    // The remark belongs to the pupil it was loaded for. If the window has moved to another one,
    // the click writes nothing.
    if (Fenetre().EleveAffiche() && Fenetre().Eleve()->ELEVE_ID == m_eleveId)
        Enregistre(*Fenetre().Eleve());
}

// True means that nothing is left to write for this pupil, including when there was no change or
// the text belongs to another one. False comes only from a failed write, and the typed text is
// then still there.
bool TPageNotes::Enregistre(TEleve &eleve)
{
    if (!Modifiee() || eleve.ELEVE_ID != m_eleveId)
        return true;
    const QString notes = memNotes->toPlainText();
    // A failed save has been shown by the setter; the button stays enabled
    // so that the remark can be saved again.
    if (!DiversEcrit([&] { eleve.SetNotes(notes, m_notesAffichees); }))
        return false;
    m_notesAffichees = notes;
    memNotes->document()->setModified(false);
    btnSaveMemo->setEnabled(false);
    return true;
}

// Gives up the typed remark without touching the text on screen. With the id at 0, the next Charge
// reads the stored remark again, even for the same pupil.
void TPageNotes::Abandonne()
{
    memNotes->document()->setModified(false);
    btnSaveMemo->setEnabled(false);
    m_eleveId = 0;
}

// ---------------------------------------------------------------- Divers

TPageDivers::TPageDivers(TFrmEtudiant &fenetre) : TPageEtudiant(fenetre)
{
    auto *racine = new QVBoxLayout(this);
    chkForcerCourrier =
        DiversNomme(new QCheckBox(QStringLiteral("Forcer l'envoi du courrier aux parents"), this), "chkForcerCourrier");
    racine->addWidget(chkForcerCourrier);

    cbPaiementOk = DiversNomme(new QCheckBox(QStringLiteral("L'élève est en ordre de paiement"), this), "cbPaiementOk");
    racine->addWidget(cbPaiementOk);
    racine->addWidget(new QLabel(QStringLiteral("Remarques relatives au paiement:"), this));
    edRemarquePaiement = DiversEdit(this, "edRemarquePaiement", 0);
    LieAColonne(edRemarquePaiement, QStringLiteral("INFO_ELEVE"), QStringLiteral("REMARQUE_PAIEMENT"));
    racine->addWidget(edRemarquePaiement);

    auto *acces = new QHBoxLayout;
    cbAccesPIA =
        DiversNomme(new QCheckBox(QStringLiteral("Accès autorisé au module des engagements"), this), "cbAccesPIA");
    edMotDePasse = DiversEdit(this, "edMotDePasse", 32767);
    // The edit only displays the code and password; access itself is turned on and off by
    // cbAccesPIA.
    edMotDePasse->setReadOnly(true);
    btnAfficherMotDePasse = DiversNomme(new QPushButton(QStringLiteral("Afficher"), this), "btnAfficherMotDePasse");
    btnAfficherMotDePasse->setToolTip(QStringLiteral("Afficher le mot de passe"));
    btnAfficherMotDePasse->setEnabled(false);
    acces->addWidget(cbAccesPIA);
    acces->addWidget(edMotDePasse, 1);
    acces->addWidget(btnAfficherMotDePasse);
    racine->addLayout(acces);

    auto *facture = new QHBoxLayout;
    cbFacturer = DiversNomme(new QCheckBox(QStringLiteral("Elève à facturer"), this), "cbFacturer");
    lblOrganisme = DiversNomme(new QLabel(QStringLiteral("via l'organisme exterieur :"), this), "lblOrganisme");
    cmbOrganisme = DiversNomme(new QComboBox(this), "cmbOrganisme");
    facture->addWidget(cbFacturer);
    facture->addWidget(lblOrganisme);
    facture->addWidget(cmbOrganisme, 1);
    racine->addLayout(facture);

    auto *carte = new QHBoxLayout;
    auto *lblCarte = new QLabel(QStringLiteral("Carte RFID"), this);
    lblCarte->setToolTip(QStringLiteral("Carte RFID"));
    edNumeroCarte = DiversEdit(this, "edNumeroCarte", 0);
    LieAColonne(edNumeroCarte, QStringLiteral("ELEVES"), QStringLiteral("CODE_CARTE"));
    edNumeroCarte->setToolTip(QStringLiteral("Carte RFID"));
    carte->addWidget(lblCarte);
    carte->addWidget(edNumeroCarte, 1);
    racine->addLayout(carte);

    auto *tarif = new QHBoxLayout;
    tarif->addWidget(new QLabel(QStringLiteral("Tarif appliqué aux garderies (fondamental) :"), this));
    cmbTarifGarderie = DiversNomme(new QComboBox(this), "cmbTarifGarderie");
    cmbTarifGarderie->addItems({QStringLiteral("Tarif Normal"), QStringLiteral("Tarif 2"), QStringLiteral("Tarif 3")});
    tarif->addWidget(cmbTarifGarderie, 1);
    racine->addLayout(tarif);
    racine->addStretch(1);

    connect(chkForcerCourrier, &QCheckBox::clicked, this, [this] { chkForcerCourrierClick(); });
    connect(cbPaiementOk, &QCheckBox::clicked, this, [this] { cbPaiementOkClick(); });
    connect(edRemarquePaiement, &QLineEdit::editingFinished, this, [this] { edRemarquePaiementExit(); });
    connect(cbAccesPIA, &QCheckBox::clicked, this, [this] { cbAccesPIAMouseUp(); });
    connect(btnAfficherMotDePasse, &QPushButton::clicked, this, [this] { btnAfficherMotDePasseClick(); });
    connect(cbFacturer, &QCheckBox::clicked, this, [this] { cbFacturerClick(); });
    // activated reports a choice made by the user. Setting the index in code does not emit it,
    // which is why cbFacturerClick calls the handler itself.
    connect(cmbOrganisme, &QComboBox::activated, this, [this] { cmbOrganismeChange(); });
    // Leaving the box and Enter in it.
    connect(edNumeroCarte, &QLineEdit::editingFinished, this, [this] { edNumeroCarteExit(); });
    connect(cmbTarifGarderie, &QComboBox::activated, this, [this] { cmbTarifGarderieChange(); });
    AfficheOrganisme(false);
}

void TPageDivers::AfficheOrganisme(bool visible)
{
    lblOrganisme->setVisible(visible);
    cmbOrganisme->setVisible(visible);
}

// Keeps the code and password for the reveal button and always starts masked. Code "A12" with a
// password shows "( code : A12  mot de passe: ••••••••  )" in outline; an empty password gives an
// empty edit, a disabled button and an unticked box.
void TPageDivers::AfficheAcces(const QString &code, const QString &motDePasse)
{
    m_code = code;
    m_motDePasse = motDePasse;
    m_motDePasseVisible = false;
    btnAfficherMotDePasse->setText(QStringLiteral("Afficher"));
    btnAfficherMotDePasse->setEnabled(!motDePasse.isEmpty());
    edMotDePasse->setText(motDePasse.isEmpty() ? QString()
                                               : QStringLiteral("( code : ") + code +
                                                     QStringLiteral("  mot de passe: ") + kDiversMasque +
                                                     QStringLiteral(" )"));
    // A non-empty edit stands for access being on. cbAccesPIAMouseUp uses the same test to put the
    // box back after a failure.
    SetCheckBoxSilently(cbAccesPIA, !edMotDePasse->text().isEmpty());
}

void TPageDivers::Charge()
{
    TEleve *eleve = Fenetre().Eleve();
    SetCheckBoxSilently(chkForcerCourrier, eleve->IsCourrierResponsable());
    SetCheckBoxSilently(cbPaiementOk, eleve->IsBiblioPaye());
    m_remarqueAffichee = eleve->LoadRemarquePaiement();
    AfficheTexte(edRemarquePaiement, m_remarqueAffichee);
    edRemarquePaiement->setModified(false);

    {
        const QSignalBlocker bloque(cmbOrganisme);
        cmbOrganisme->clear();
        // Without a school or a list of bodies the combo stays empty, and cbFacturerClick then
        // refuses the tick.
        TOrganismes *organismes = Fenetre().Ecole() ? Fenetre().Ecole()->GetOrganismes() : nullptr;
        if (organismes)
            for (int i = 0; i < organismes->Count(); ++i)
                cmbOrganisme->addItem(organismes->GetItem(i)->NOM, organismes->GetItem(i)->Id);
        const int organismeId = eleve->GetOrganismeId();
        m_organismeAffiche = organismeId;
        if (organismeId > 0) {
            const int index = cmbOrganisme->findData(organismeId);
            // A body that is no longer in the list stays billed, the box
            // checked, so that unchecking it can still clear it.
            AfficheOrganisme(index >= 0);
            SetCheckBoxSilently(cbFacturer, true);
            // If body 7 is stored but not listed, findData gives -1: the combo is hidden, the box
            // stays ticked, and index 0 is merely a resting position that is not written.
            cmbOrganisme->setCurrentIndex(index >= 0 ? index : 0);
        } else {
            AfficheOrganisme(false);
            SetCheckBoxSilently(cbFacturer, false);
        }
    }

    try {
        const QString motDePasse = eleve->GetMailPassword();
        // An empty password means no access, and the login code is then not asked for.
        AfficheAcces(motDePasse.isEmpty() ? QString() : eleve->GetCodeLogin(), motDePasse);
        // Puts the normal hint back, since a previous pupil's load may have left an error message
        // there.
        btnAfficherMotDePasse->setToolTip(QStringLiteral("Afficher le mot de passe"));
    } catch (const Secrets::ESecretError &e) {
        // A password is stored but this workstation cannot read it: the
        // access stays shown as on, the password cannot be revealed.
        AfficheAcces(eleve->GetCodeLogin(), kDiversMasque);
        // Must follow AfficheAcces, which enables the button for any non-empty password, and here
        // the mask was passed as one.
        btnAfficherMotDePasse->setEnabled(false);
        btnAfficherMotDePasse->setToolTip(e.Message());
    }

    AfficheTexte(edNumeroCarte, eleve->CODE_CARTE);
    edNumeroCarte->setModified(false);
    {
        const QSignalBlocker bloque(cmbTarifGarderie);
        m_tarifAffiche = eleve->GetTarifGarderie();
        // The stored tariff is used directly as the combo index: 0 is "Tarif Normal", 1 "Tarif 2"
        // and 2 "Tarif 3". Changing the order of the entries would change what stored values mean.
        cmbTarifGarderie->setCurrentIndex(m_tarifAffiche);
    }
}

void TPageDivers::chkForcerCourrierClick()
{
    if (!Fenetre().EleveAffiche())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const bool actif = chkForcerCourrier->isChecked();
    // A click turns the box from the value shown.
    if (!DiversEcrit([&] { eleve->SetCourrierResponsable(actif, !actif); }))
        SetCheckBoxSilently(chkForcerCourrier, !actif);
}

void TPageDivers::cbPaiementOkClick()
{
    const bool paye = cbPaiementOk->isChecked();
    // Only ticking is refused when FRAIS_BIBL is set; unticking goes on to the setter. The tick is
    // taken back silently, so this handler does not run again.
    if (paye && GlobalParams.FRAIS_BIBL) {
        ShowWarning(kDiversFraisGeres);
        SetCheckBoxSilently(cbPaiementOk, false);
        return;
    }
    if (!Fenetre().EleveAffiche())
        return;
    TEleve *eleve = Fenetre().Eleve();
    if (!DiversEcrit([&] { eleve->SetBiblioPaye(paye, !paye); }))
        SetCheckBoxSilently(cbPaiementOk, !paye);
}

void TPageDivers::edRemarquePaiementExit()
{
    if (!edRemarquePaiement->isModified())
        return;
    // Here the typed remark is dropped and the flag cleared, so that leaving the edit again does
    // not repeat the warning.
    if (GlobalParams.FRAIS_BIBL) {
        ShowWarning(kDiversFraisGeres);
        edRemarquePaiement->clear();
        edRemarquePaiement->setModified(false);
        return;
    }
    // Unlike the other handlers of this page, this one also requires MemeAnneeQueMain. Otherwise
    // nothing is written and the edit stays marked as modified.
    if (!Fenetre().EleveAffiche() || !Fenetre().MemeAnneeQueMain())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const QString remarque = edRemarquePaiement->text();
    if (DiversEcrit([&] { eleve->SetRemarquePaiement(remarque, m_remarqueAffichee); })) {
        m_remarqueAffichee = remarque;
        edRemarquePaiement->setModified(false);
    }
}

void TPageDivers::cbAccesPIAMouseUp()
{
    if (!Fenetre().EleveAffiche())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const bool actif = cbAccesPIA->isChecked();
    QString code;
    QString motDePasse;
    // The code and password are read back after enabling, so what is shown comes from the pupil.
    // When access is turned off both stay empty and AfficheAcces clears the edit. An exception in
    // any of the three calls leaves the displayed text as it was.
    const bool ecrit = DiversEcrit([&] {
        eleve->EnableMailPassword(actif);
        if (actif) {
            motDePasse = eleve->GetMailPassword();
            code = eleve->GetCodeLogin();
        }
    });
    if (ecrit)
        AfficheAcces(code, motDePasse);
    else
        SetCheckBoxSilently(cbAccesPIA, !edMotDePasse->text().isEmpty());
}

void TPageDivers::btnAfficherMotDePasseClick()
{
    if (m_motDePasse.isEmpty())
        return;
    // Switches between the password and the fixed mask by rebuilding the whole text from the
    // values AfficheAcces kept; the pupil is not read again.
    m_motDePasseVisible = !m_motDePasseVisible;
    btnAfficherMotDePasse->setText(m_motDePasseVisible ? QStringLiteral("Masquer") : QStringLiteral("Afficher"));
    edMotDePasse->setText(QStringLiteral("( code : ") + m_code + QStringLiteral("  mot de passe: ") +
                          (m_motDePasseVisible ? m_motDePasse : kDiversMasque) + QStringLiteral(" )"));
}

void TPageDivers::cbFacturerClick()
{
    if (!cbFacturer->isChecked()) {
        AfficheOrganisme(false);
        if (Fenetre().EleveAffiche()) {
            TEleve *eleve = Fenetre().Eleve();
            // Body id 0 stands for not billed. The box is ticked again if the write fails, since
            // the pupil then still has the old body.
            if (DiversEcrit([&] { eleve->SetOrganismeId(0, m_organismeAffiche); }))
                m_organismeAffiche = 0;
            else
                SetCheckBoxSilently(cbFacturer, true);
        }
        return;
    }
    if (cmbOrganisme->count() == 0) {
        ShowWarning(kDiversAucunOrganisme);
        SetCheckBoxSilently(cbFacturer, false);
        return;
    }
    AfficheOrganisme(true);
    // Ticking the box for a pupil without a body selects the first one and stores it at once. With
    // bodies 4 and 9 listed, body 4 is written before the user opens the combo.
    if (Fenetre().EleveAffiche() && Fenetre().Eleve()->GetOrganismeId() <= 0) {
        {
            const QSignalBlocker bloque(cmbOrganisme);
            cmbOrganisme->setCurrentIndex(0);
        }
        cmbOrganismeChange();
    }
}

void TPageDivers::cmbOrganismeChange()
{
    const QVariant organisme = cmbOrganisme->currentData();
    // currentData is invalid when the combo has no current entry, and there is then no id to
    // write.
    if (!Fenetre().EleveAffiche() || !organisme.isValid())
        return;
    TEleve *eleve = Fenetre().Eleve();
    if (DiversEcrit([&] { eleve->SetOrganismeId(organisme.toInt(), m_organismeAffiche); }))
        m_organismeAffiche = organisme.toInt();
}

void TPageDivers::edNumeroCarteExit()
{
    if (!Fenetre().EleveAffiche() || !edNumeroCarte->isModified())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const QString carte = edNumeroCarte->text();
    // This setter takes no previous value, so no copy of the card number is kept. The cleared flag
    // prevents a second write when Enter is followed by leaving the edit.
    if (DiversEcrit([&] { eleve->SetCodeCarte(carte); }))
        edNumeroCarte->setModified(false);
}

void TPageDivers::cmbTarifGarderieChange()
{
    if (!Fenetre().EleveAffiche())
        return;
    TEleve *eleve = Fenetre().Eleve();
    const int tarif = cmbTarifGarderie->currentIndex();
    if (DiversEcrit([&] { eleve->SetTarifGarderie(tarif, m_tarifAffiche); })) {
        m_tarifAffiche = tarif;
    } else {
        const QSignalBlocker bloque(cmbTarifGarderie);
        // After a failed write the combo goes back to the tariff the pupil reports, and
        // m_tarifAffiche stays unchanged for the next attempt.
        cmbTarifGarderie->setCurrentIndex(eleve->GetTarifGarderie());
    }
}
