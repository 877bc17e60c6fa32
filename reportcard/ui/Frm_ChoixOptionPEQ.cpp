/*
 * Asks for the code of a grid's grouped option, then for the units (UQ) of its learning path, on
 * two pages of one dialog. InitOption must come before ShowModal; the first show event then runs
 * FormShow, which picks the starting page. A code taken from a profile is written at once and
 * closes the dialog, while a typed code waits in m_code, flagged by m_codeEnAttente, until the
 * units page is validated. Both routes save through EcritParcours. The dialog ends with kOK or
 * kAnnuler.
 */
#include "reportcard/ui/Frm_ChoixOptionPEQ.h"

#include "core/GridCodes.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/school/QUIOCLASSE.h"
#include "reportcard/UnitesQualification.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Data role of column 0 that holds the row's TDetailUAA pointer. A row without one was typed in
// the grid and has no unit yet.
constexpr int kRoleUniteParcours = Qt::UserRole;

QLabel *LibellePEQ(const QString &texte, QWidget *parent, bool gras = false)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (gras) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Gives the widget its object name and returns it with its own type, so that a creation can be
// named and assigned in one expression.
template <class W> W *NommePEQ(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

} // namespace

TFrmChoixOptionPEQ::TFrmChoixOptionPEQ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChoixOptionPEQ"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *principal = new QVBoxLayout(this);
    lblTitre =
        NommePEQ(LibellePEQ(QStringLiteral("Définition de l'OBG et du parcours d'apprentissage"), this, true),
                 "lblTitre");
    principal->addWidget(lblTitre);

    Notebook1 = NommePEQ(new QStackedWidget(this), "Notebook1");
    principal->addWidget(Notebook1, 1);

    // The grouped option.
    NumeroOBG = NommePEQ(new QWidget(Notebook1), "NumeroOBG");
    {
        auto *l = new QVBoxLayout(NumeroOBG);
        l->addWidget(
            LibellePEQ(QStringLiteral("Le code officiel de l'option groupée n'a pas encore été défini pour "
                                      "cette grille de cours."),
                       NumeroOBG, true));
        auto *f = new QFormLayout;
        lblAnnee = NommePEQ(new QLabel(NumeroOBG), "lblAnnee");
        lblCodeClasseGrille = NommePEQ(new QLabel(NumeroOBG), "lblCodeClasseGrille");
        lblLibelleOfficiel = NommePEQ(LibellePEQ(QString(), NumeroOBG), "lblLibelleOfficiel");
        f->addRow(QStringLiteral("Libellé de l'année:"), lblAnnee);
        f->addRow(QStringLiteral("Code classe et code grille :"), lblCodeClasseGrille);
        f->addRow(QStringLiteral("Libellé officiel de la grille :"), lblLibelleOfficiel);
        l->addLayout(f);
        l->addWidget(
            LibellePEQ(QStringLiteral("Afin de créer le parcours d'apprentissage, veuillez choisir le profil "
                                      "de certification correspondant à la grille :"),
                       NumeroOBG));
        rbProfilExistant = NommePEQ(
            new QRadioButton(
                QStringLiteral("Un profil de certification a été élaboré par le SFMQ pour cette grille"),
                NumeroOBG),
            "rbProfilExistant");
        rbAucunProfil = NommePEQ(
            new QRadioButton(QStringLiteral("Aucun profil de certification n’a été élaboré pour cette "
                                            "grille, seul un profil de formation a été élaboré par la CCPQ"),
                             NumeroOBG),
            "rbAucunProfil");
        l->addWidget(rbProfilExistant);
        l->addWidget(rbAucunProfil);
        auto *choix = new QFormLayout;
        lblComboBox1 =
            NommePEQ(new QLabel(QStringLiteral("Code de l'option groupée:"), NumeroOBG), "lblComboBox1");
        ComboBox1 = NommePEQ(new QComboBox(NumeroOBG), "ComboBox1");
        ComboBox1->setMinimumWidth(420);
        choix->addRow(lblComboBox1, ComboBox1);
        lblCodeOption =
            NommePEQ(new QLabel(QStringLiteral("Code de l'option groupée:"), NumeroOBG), "lblCodeOption");
        edCodeOption = NommePEQ(new QLineEdit(NumeroOBG), "edCodeOption");
        edCodeOption->setMaxLength(10);
        choix->addRow(lblCodeOption, edCodeOption);
        edCodeOptionGroupee = NommePEQ(new QLineEdit(NumeroOBG), "edCodeOptionGroupee");
        edCodeOptionGroupee->setReadOnly(true);
        choix->addRow(QString(), edCodeOptionGroupee);
        l->addLayout(choix);
        l->addStretch(1);
    }
    Notebook1->addWidget(NumeroOBG);

    // The learning path.
    DetailUQ = NommePEQ(new QWidget(Notebook1), "DetailUQ");
    {
        auto *l = new QVBoxLayout(DetailUQ);
        auto *titre = new QHBoxLayout;
        titre->addWidget(
            LibellePEQ(QStringLiteral("Détail du parcours d'apprentissage pour la grille :"), DetailUQ));
        lblCodeClasseGrilleOBG = NommePEQ(LibellePEQ(QString(), DetailUQ, true), "lblCodeClasseGrilleOBG");
        titre->addWidget(lblCodeClasseGrilleOBG, 1);
        l->addLayout(titre);
        auto *total = new QHBoxLayout;
        total->addWidget(LibellePEQ(
            QStringLiteral("Veuillez indiquer le nombre d'UQ total sur le degré qualifiant :"), DetailUQ));
        edTotalUQ = NommePEQ(new QLineEdit(QStringLiteral("1"), DetailUQ), "edTotalUQ");
        // Digits and commas can be typed; what the text is worth as a count is decided later, in
        // AjusteNombreUQ. The validator belongs to the field and is destroyed with it.
        edTotalUQ->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edTotalUQ));
        edTotalUQ->setFixedWidth(50);
        total->addWidget(edTotalUQ);
        UpDown1 = NommePEQ(new QWidget(DetailUQ), "UpDown1");
        auto *fleches = new QVBoxLayout(UpDown1);
        fleches->setContentsMargins(0, 0, 0, 0);
        fleches->setSpacing(0);
        UpDown1Haut = NommePEQ(new QToolButton(UpDown1), "UpDown1Haut");
        UpDown1Haut->setArrowType(Qt::UpArrow);
        UpDown1Bas = NommePEQ(new QToolButton(UpDown1), "UpDown1Bas");
        UpDown1Bas->setArrowType(Qt::DownArrow);
        for (QToolButton *b : {UpDown1Haut, UpDown1Bas}) {
            b->setFixedSize(18, 11);
            fleches->addWidget(b);
        }
        total->addWidget(UpDown1);
        total->addStretch(1);
        l->addLayout(total);
        l->addWidget(LibellePEQ(QStringLiteral("Détail du parcours d'apprentissage :"), DetailUQ));
        grdUQ = NommePEQ(new TStringGrid(1, 4, DetailUQ), "grdUQ");
        grdUQ->setHeaderTexts({QStringLiteral("N°"), QStringLiteral("Année de validation"),
                               QStringLiteral("Libellé de l'UQ"), QStringLiteral("Abréviation")});
        grdUQ->setColumnWidth(0, 50);
        grdUQ->setColumnWidth(1, 150);
        grdUQ->setColumnWidth(2, 360);
        grdUQ->setColumnWidth(3, 140);
        grdUQ->setMinimumSize(730, 220);
        l->addWidget(grdUQ, 1);
        FPUrlLabel1 = NommePEQ(new QLabel(QStringLiteral("<a href=\"#\">Supprimer une UQ</a>"), DetailUQ),
                               "FPUrlLabel1");
        l->addWidget(FPUrlLabel1, 0, Qt::AlignLeft);
    }
    Notebook1->addWidget(DetailUQ);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    bntValider = NommePEQ(new QPushButton(QStringLiteral("Valider"), this), "bntValider");
    bntValider->setDefault(true);
    PNGButton1 = NommePEQ(new QPushButton(QStringLiteral("Annuler"), this), "PNGButton1");
    boutons->addWidget(bntValider);
    boutons->addWidget(PNGButton1);
    principal->addLayout(boutons);

    connect(rbProfilExistant, &QRadioButton::clicked, this, &TFrmChoixOptionPEQ::rbProfilExistantClick);
    connect(rbAucunProfil, &QRadioButton::clicked, this, &TFrmChoixOptionPEQ::rbAucunProfilClick);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFrmChoixOptionPEQ::ComboBox1Change);
    connect(edCodeOption, &QLineEdit::textChanged, this, &TFrmChoixOptionPEQ::edCodeOptionChange);
    connect(edTotalUQ, &QLineEdit::textChanged, this, &TFrmChoixOptionPEQ::edTotalUQChange);
    // The arrows only change the text; textChanged then leads to edTotalUQChange, which resizes
    // the grid. A text that toInt cannot read counts as 0, so the up arrow turns an empty field
    // into 1.
    connect(UpDown1Haut, &QToolButton::clicked, this,
            [this] { edTotalUQ->setText(QString::number(edTotalUQ->text().toInt() + 1)); });
    // Stops at 1: from 3 it gives 2, from 1 it computes max(0, 1) and leaves 1, in which case no
    // signal is emitted.
    connect(UpDown1Bas, &QToolButton::clicked, this,
            [this] { edTotalUQ->setText(QString::number(std::max(edTotalUQ->text().toInt() - 1, 1))); });
    connect(bntValider, &QPushButton::clicked, this, &TFrmChoixOptionPEQ::bntValiderClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmChoixOptionPEQ::PNGButton1Click);
    connect(FPUrlLabel1, &QLabel::linkActivated, this, &TFrmChoixOptionPEQ::FPUrlLabel1Click);
    // The handler receives the text by reference, so grdUQCellEdited can replace what the cell is
    // about to take.
    grdUQ->setCommitHandler(
        [this](int row, int col, QString &texte) { return grdUQCellEdited(row, col, texte); });
}

// Prepares the dialog for one grid and has to be called before ShowModal. A null list of profiles
// means that the option code is already known and the dialog opens on the units; an empty list
// still opens the code page. The list is copied, but the units it points to are not and must
// outlive the dialog's use of them. Resetting m_montre makes the next display run FormShow again.
void TFrmChoixOptionPEQ::InitOption(TGrille *grille, const TListeTextesUAA *profils, bool article45,
                                    const QString &codeOption, TEcole *ecole)
{
    m_grille = grille;
    m_ecole = ecole;
    m_avecProfils = profils != nullptr;
    m_profils = profils ? *profils : TListeTextesUAA();
    m_article45 = article45;
    m_code = codeOption.trimmed();
    m_codeEnAttente = false;
    m_montre = false;
}

int TFrmChoixOptionPEQ::ShowModal()
{
    return ::ShowModal(*this);
}

// A window can receive several show events in one session, for instance when it is restored. The
// flag lets only the first one run FormShow, which would otherwise reload the page over what the
// user has entered.
void TFrmChoixOptionPEQ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Fills the grid's labels first, because ChargeUQ builds its own heading from lblCodeClasseGrille,
// then chooses the page from m_avecProfils.
void TFrmChoixOptionPEQ::FormShow()
{
    setWindowTitle(QStringLiteral("Codes d'options groupées manquants"));
    if (m_grille) {
        lblAnnee->setText(GridCodeToYearLabel(m_grille->ClasseCode));
        lblCodeClasseGrille->setText(m_grille->ClasseCode + QStringLiteral(" - ") + m_grille->GrilleCode);
        QString libelle;
        if (m_ecole)
            m_ecole->GetLibelleOfficielGrilleTable(m_grille->ClasseCode, m_grille->GrilleCode, libelle);
        // The school's table has priority; the label held by the grid itself serves when the table
        // gives nothing or there is no school.
        lblLibelleOfficiel->setText(libelle.isEmpty() ? m_grille->GetLibelleOfficiel() : libelle);
    }
    if (!m_avecProfils) {
        Notebook1->setCurrentWidget(DetailUQ);
        ChargeUQ();
        bntValider->setEnabled(true);
        return;
    }
    Notebook1->setCurrentWidget(NumeroOBG);
    TListeTextesUAA tries;
    // Null units are dropped here, so each entry of the combo box carries a usable pointer.
    for (const auto &p : m_profils)
        if (p.second)
            tries.append({p.second->LIBELLE, p.second});
    // Sorted by label without regard to case; a stable sort keeps profiles with the same label in
    // the order they were received.
    std::stable_sort(tries.begin(), tries.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    // Adding the first item to an empty combo box selects it. Blocked signals keep that from
    // reaching ComboBox1Change, which would fill in a code nobody chose; the index then goes back
    // to -1.
    const QSignalBlocker bloque(ComboBox1);
    ComboBox1->clear();
    for (const auto &p : tries)
        ComboBox1->addItem(p.second->NUM_OPTION + QStringLiteral("  - ") + p.first,
                           QVariant::fromValue(static_cast<void *>(p.second)));
    ComboBox1->setCurrentIndex(-1);
    edCodeOptionGroupee->clear();
    // setChecked does not emit clicked, so the handler that shows the right fields is called
    // directly.
    rbProfilExistant->setChecked(true);
    rbProfilExistantClick();
    bntValider->setEnabled(true);
}

// Only swaps the visible fields. If rbAucunProfilClick disabled bntValider, picking an entry in
// ComboBox1 enables it again.
void TFrmChoixOptionPEQ::rbProfilExistantClick()
{
    lblComboBox1->show();
    ComboBox1->show();
    lblCodeOption->hide();
    edCodeOption->hide();
}

void TFrmChoixOptionPEQ::rbAucunProfilClick()
{
    lblComboBox1->hide();
    ComboBox1->hide();
    lblCodeOption->show();
    edCodeOption->show();
    // A code typed before is kept, with "Valider" as it leaves it.
    if (!edCodeOption->text().isEmpty()) {
        edCodeOptionChange();
        return;
    }
    {
        // With the index back at -1, picking the same profile again later counts as a change and
        // runs ComboBox1Change.
        const QSignalBlocker bloque(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
    }
    // The field is already empty at this point, so clear() emits no textChanged and the button has
    // to be disabled here.
    bntValider->setEnabled(false);
    edCodeOption->clear();
}

// Copies the chosen profile's code to the read-only field, which is where bntValiderClick reads
// it. An index of -1, meaning no choice, leaves that field as it is.
void TFrmChoixOptionPEQ::ComboBox1Change(int index)
{
    if (index < 0)
        return;
    const auto *unite = static_cast<const TDetailUAA *>(ComboBox1->itemData(index).value<void *>());
    if (!unite)
        return;
    edCodeOptionGroupee->setText(unite->NUM_OPTION);
    bntValider->setEnabled(true);
}

// Only a blank code is stopped while typing; its form is checked on Valider.
void TFrmChoixOptionPEQ::edCodeOptionChange()
{
    bntValider->setEnabled(!edCodeOption->text().trimmed().isEmpty());
}

// The single way to the database for the code and the units; true only when the save succeeded.
// ecritCode asks for the option code to be written too, and nonEnregistre is the end of the
// warning shown when the grid is not found. A failure on the code closes the dialog with kAnnuler,
// whereas the other failures leave it open with the entries in place. Callers must therefore do
// nothing more after false.
bool TFrmChoixOptionPEQ::EcritParcours(bool ecritCode, bool toutes, QList<TLigneParcoursUQ> &lignes,
                                       const QString &nonEnregistre)
{
    TParcoursUQ p;
    p.Ecole = m_ecole;
    p.Grille = m_grille;
    p.Code = m_code;
    p.EcritCode = ecritCode;
    p.Article45 = m_article45;
    p.Toutes = toutes;
    QString erreur;
    switch (EnregistreParcoursUQ(p, lignes, erreur)) {
    case TEcritureParcoursUQ::Ecrit:
        // The code is now stored, so it no longer counts as waiting for a later save.
        m_codeEnAttente = false;
        return true;
    case TEcritureParcoursUQ::EchecCode:
        done(kAnnuler);
        return false;
    case TEcritureParcoursUQ::GrilleIntrouvable:
        ShowWarning(QStringLiteral("La grille de cours %1 est introuvable : %2")
                        .arg(lblCodeClasseGrille->text(), nonEnregistre));
        return false;
    case TEcritureParcoursUQ::Erreur:
        ShowError(erreur);
        return false;
    }
    return false;
}

// Writes the code with no unit, then closes. It serves a code taken from a profile as well as a
// typed code whose path was left empty; m_code must be set beforehand.
void TFrmChoixOptionPEQ::EcritCodeProfil()
{
    QList<TLigneParcoursUQ> aucune;
    if (EcritParcours(true, false, aucune,
                      QStringLiteral("le code de l'option groupée n'a pas été enregistré.")))
        done(kOK);
}

// What Valider does depends on the page: on the units it saves the path, on the code page it
// either writes a profile's code and closes, or keeps the typed code and moves on to the units.
void TFrmChoixOptionPEQ::bntValiderClick()
{
    if (Notebook1->currentWidget() == DetailUQ) {
        EnregistreUQ();
        return;
    }
    if (!rbAucunProfil->isChecked()) {
        const QString message = ControleCodeOptionPEQ(edCodeOptionGroupee->text(), true);
        if (!message.isEmpty()) {
            ShowWarning(message);
            return;
        }
        // Set before EcritCodeProfil, since EcritParcours takes the code from m_code and not from
        // the field.
        m_code = edCodeOptionGroupee->text().trimmed();
        EcritCodeProfil();
        return;
    }
    // Only digits make a code that can be stored: checked here, before the
    // units are typed.
    QString message = ControleCodeOptionPEQ(edCodeOption->text(), false);
    if (message.isEmpty() && !IsCodeOptionGrp(edCodeOption->text().trimmed()))
        message = QStringLiteral("Le code de l'option groupée doit comprendre 4 chiffres.");
    if (!message.isEmpty()) {
        ShowWarning(message);
        return;
    }
    m_code = edCodeOption->text().trimmed();
    edCodeOptionGroupee->setText(m_code);
    // Nothing is written yet: the code goes with the units in EnregistreUQ, so cancelling on the
    // next page leaves it unstored.
    m_codeEnAttente = true;
    lblCodeClasseGrilleOBG->setText(lblCodeClasseGrille->text() + QStringLiteral(" (") + m_code +
                                    QStringLiteral(")"));
    // From here on the current page sends the next click on Valider to EnregistreUQ.
    Notebook1->setCurrentWidget(DetailUQ);
    ChargeUQ();
}

void TFrmChoixOptionPEQ::PNGButton1Click()
{
    done(kAnnuler);
}

// Escape and the window's close button go through reject(); they thus end with the same result as
// Annuler instead of QDialog's default one.
void TFrmChoixOptionPEQ::reject()
{
    done(kAnnuler);
}

// Null for a row typed by the user and for a row out of range. AjusteNombreUQ relies on the
// latter: with an empty grid it asks for row -1.
TDetailUAA *TFrmChoixOptionPEQ::UniteLigne(int row) const
{
    if (row < 0 || row >= grdUQ->rowCount())
        return nullptr;
    return static_cast<TDetailUAA *>(grdUQ->cellData(row, 0, kRoleUniteParcours).value<void *>());
}

// A null unit stores an empty QVariant, which UniteLigne reads back as null.
void TFrmChoixOptionPEQ::PoseUniteLigne(int row, TDetailUAA *unite)
{
    grdUQ->setCellData(row, 0, kRoleUniteParcours,
                       unite ? QVariant::fromValue(static_cast<void *>(unite)) : QVariant());
}

// Opens or locks the count, the arrows, the deletion link and the first three columns together.
// The last column also stays open on a locked path when EcoleProfilsUQModifiables() allows it.
void TFrmChoixOptionPEQ::VerrouilleParcours(bool modifiable)
{
    const bool colonne3 = modifiable || EcoleProfilsUQModifiables();
    edTotalUQ->setEnabled(modifiable);
    UpDown1->setEnabled(modifiable);
    FPUrlLabel1->setVisible(modifiable);
    for (int c = 0; c < 3; ++c)
        grdUQ->setColumnReadOnly(c, !modifiable);
    grdUQ->setColumnReadOnly(3, !colonne3);
}

// Rebuilds the units page from the school's list for m_code, both on arrival and after a stored
// unit is deleted. The rows, the total and the locking are all derived again from the units found.
void TFrmChoixOptionPEQ::ChargeUQ()
{
    lblCodeClasseGrilleOBG->setText(lblCodeClasseGrille->text() + QStringLiteral(" (") + m_code +
                                    QStringLiteral(")"));
    // Held until the grid is filled: setting edTotalUQ below would otherwise make edTotalUQChange
    // resize the grid in the middle of the loading.
    m_ajuste = true;
    grdUQ->beginUpdate();
    grdUQ->clearCells();
    // An earlier load may have renamed this column to "Profil".
    grdUQ->setHeaderText(3, QStringLiteral("Abréviation"));
    TListeTextesUAA unites;
    TListeUAA *liste = m_ecole ? m_ecole->GetListeUAA() : nullptr;
    if (liste && m_grille)
        liste->ListeNumerosUAA(m_grille->GetTypeEnseignement(), m_grille->GetNiveau(), m_ecole->AnneeScolaire,
                               m_grille->ClasseCode, m_code, unites);
    // A single unit without FLG_INTERNE is enough to lock the whole path; with no unit at all it
    // stays open for typing.
    bool toutesPropres = true;
    if (!unites.isEmpty()) {
        grdUQ->setRowCount(int(unites.size()));
        for (int i = 0; i < unites.size(); ++i) {
            TDetailUAA *u = unites.at(i).second;
            PoseUniteLigne(i, u);
            grdUQ->setCellText(i, 0, QString::number(u->NUM_UUA));
            grdUQ->setCellText(i, 1, QString::number(u->ANNEE_VALIDATION));
            // Internal units show their own label and abbreviation. The others show their training
            // profile in the last column, whose heading changes for the whole grid.
            if (u->FLG_INTERNE) {
                grdUQ->setCellText(i, 2, u->LIBELLE_UQ);
                grdUQ->setCellText(i, 3, u->ABREVIATION_UQ);
            } else {
                toutesPropres = false;
                grdUQ->setCellText(i, 2, u->GetLibelleUAA());
                grdUQ->setCellText(i, 3, u->PROFIL_FORMATION);
                grdUQ->setHeaderText(3, QStringLiteral("Profil"));
            }
        }
        edTotalUQ->setText(QString::number(unites.size()));
    } else {
        // With no unit found, the user starts from one row numbered 1 and a total of 1.
        grdUQ->setRowCount(1);
        grdUQ->setCellText(0, 0, QStringLiteral("1"));
        edTotalUQ->setText(QStringLiteral("1"));
    }
    grdUQ->endUpdate();
    m_ajuste = false;
    VerrouilleParcours(toutesPropres);
    edTotalUQ->setFocus();
    grdUQ->setCurrentCell(0, 2);
}

// Changes made by the code itself, under m_ajuste, are ignored; those of the user or of the arrows
// resize the grid.
void TFrmChoixOptionPEQ::edTotalUQChange()
{
    if (!m_ajuste)
        AjusteNombreUQ();
}

// Brings the grid to the number of rows asked for in edTotalUQ. The free function of the same name
// decides, knowing the current count and whether the last row holds a unit; it returns the new
// count or asks, through retablit, for the field to be put back.
void TFrmChoixOptionPEQ::AjusteNombreUQ()
{
    const int lignes = grdUQ->rowCount();
    bool retablit = false;
    const int n = ::AjusteNombreUQ(edTotalUQ->text(), lignes, UniteLigne(lignes - 1) != nullptr, retablit);
    if (retablit) {
        // The field returns to the actual row count; the flag keeps this from calling
        // AjusteNombreUQ again.
        m_ajuste = true;
        edTotalUQ->setText(QString::number(lignes));
        m_ajuste = false;
        return;
    }
    if (n == lignes)
        return;
    // Rows are added or cut at the end. Going from 2 to 4, the loop numbers rows 2 and 3 as "3"
    // and "4", and the cursor goes to the validation year of the last one.
    grdUQ->setRowCount(n);
    // A new row takes its rank as number, as the first one does.
    for (int r = lignes; r < n; ++r)
        grdUQ->setCellText(r, 0, QString::number(r + 1));
    if (n > lignes)
        grdUQ->setCurrentCell(n - 1, 1);
}

// Checks the validation year as soon as it is typed. A refused year is not rejected through the
// result, which is true on each path, but emptied through texte. A blank year passes here and is
// left to the checks of EnregistreUQ.
bool TFrmChoixOptionPEQ::grdUQCellEdited(int row, int col, QString &texte)
{
    if (col != 1 || texte.trimmed().isEmpty())
        return true;
    const QString message = ControleAnneeValidationUQ(texte, m_article45);
    if (message.isEmpty())
        return true;
    ShowWarning(message);
    texte.clear();
    // The editor is still closing: the cell becomes current afterwards.
    QTimer::singleShot(0, this, [this, row] { grdUQ->setCurrentCell(row, 1); });
    return true;
}

// Reads the whole grid, has ControleParcoursUQ judge it, then acts on the verdict: a refusal keeps
// the dialog open, an empty path writes at most the waiting code, and the rest is saved with that
// code, if there is one.
void TFrmChoixOptionPEQ::EnregistreUQ()
{
    const bool toutes = EcoleProfilsUQModifiables();
    QList<TLigneParcoursUQ> lignes;
    for (int r = 0; r < grdUQ->rowCount(); ++r)
        lignes.append({UniteLigne(r), grdUQ->cellText(r, 0), grdUQ->cellText(r, 1), grdUQ->cellText(r, 2),
                       grdUQ->cellText(r, 3)});
    const int typeEnseignement = m_grille ? m_grille->GetTypeEnseignement() : 0;
    const TControleParcoursUQ controle = ControleParcoursUQ(lignes, typeEnseignement, m_article45, toutes);
    if (controle.etat == TControleParcoursUQ::Refuse) {
        ShowWarning(controle.Message);
        // The cursor goes to the cell at fault when the check names one; a negative row or column
        // leaves it where it is.
        if (controle.Ligne >= 0 && controle.Colonne >= 0)
            grdUQ->setCurrentCell(controle.Ligne, controle.Colonne);
        return;
    }
    if (controle.etat == TControleParcoursUQ::Vide) {
        // No unit to store: a waiting code is still written, otherwise there is nothing to save
        // and the dialog simply closes.
        if (m_codeEnAttente)
            EcritCodeProfil();
        else
            done(kOK);
        return;
    }
    if (!EcritParcours(m_codeEnAttente, toutes, lignes,
                       QStringLiteral("le code de l'option groupée et les UQ n'ont pas été enregistrés.")))
        return;
    // The lines were passed by reference, so the units they hold after the save are attached to
    // the rows again.
    for (int r = 0; r < lignes.size(); ++r)
        PoseUniteLigne(r, lignes.at(r).Unite);
    done(kOK);
}

// Removes a row by moving the following ones up and dropping the last. With 4 rows, removing row 1
// copies rows 2 and 3 to 1 and 2, then leaves 3 rows. The numbers in column 0 move with their rows
// and are not recomputed.
void TFrmChoixOptionPEQ::RetireLigne(int row)
{
    const int n = grdUQ->rowCount();
    grdUQ->beginUpdate();
    for (int r = row; r < n - 1; ++r) {
        for (int c = 0; c < grdUQ->columnCount(); ++c)
            grdUQ->setCellText(r, c, grdUQ->cellText(r + 1, c));
        // The pointer has to follow the texts, or a row would show one unit and designate another.
        PoseUniteLigne(r, UniteLigne(r + 1));
    }
    grdUQ->setRowCount(std::max(n - 1, 0));
    grdUQ->endUpdate();
}

// Deletes the current row after confirmation. A row without a unit only leaves the grid, while a
// stored unit is deleted from the school's list straight away.
void TFrmChoixOptionPEQ::FPUrlLabel1Click()
{
    const int row = grdUQ->currentRow();
    if (row < 0 || row >= grdUQ->rowCount())
        return;
    // Highlights the row the question is about; the selection is removed at the end whatever the
    // answer.
    grdUQ->selectRange(row, 0, row, grdUQ->columnCount() - 1);
    const bool oui = AskConfirmation(QStringLiteral("Supprimer la ligne sélectionnée ?"));
    if (oui) {
        TDetailUAA *unite = UniteLigne(row);
        TListeUAA *liste = m_ecole ? m_ecole->GetListeUAA() : nullptr;
        if (!unite) {
            RetireLigne(row);
            // The total never goes below 1, even when the last row has just gone. As the flag
            // silences the signal, AjusteNombreUQ is then called directly to bring the empty grid
            // in line with the field.
            m_ajuste = true;
            edTotalUQ->setText(QString::number(std::max(grdUQ->rowCount(), 1)));
            m_ajuste = false;
            if (grdUQ->rowCount() == 0)
                AjusteNombreUQ();
        } else if (liste && (unite->FLG_INTERNE || EcoleProfilsUQModifiables())) {
            try {
                // A unit for which pupils have results is kept; the user has to move or delete
                // these first.
                if (liste->IsUtilisee(unite)) {
                    ShowWarning(
                        QStringLiteral("ATTENTION : Des résultats ont été attribués à des élèves pour cette "
                                       "UQ.\r\nVous devez supprimer ces résultats ou recopier ceux-ci dans "
                                       "une autre UQ avant d'effacer l'UQ sélectionnée."));
                } else {
                    // Saved at once and not on Valider, so Annuler does not bring the unit back.
                    liste->Delete(unite);
                    try {
                        SaveDansTransaction(*liste);
                    } catch (const Exception &) {
                        // Still listed and stored: back among the items.
                        liste->Deleted.removeOne(unite);
                        // The unit returns at the end of the items, not at its former place. The
                        // exception is thrown again so that the outer handler shows it and the
                        // grid is not reloaded.
                        liste->Items.append(unite);
                        unite->State = osNoChange;
                        throw;
                    }
                    // The grid is rebuilt from the list, which also updates the total and the
                    // locking.
                    ChargeUQ();
                }
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        }
    }
    grdUQ->clearSelection();
}
