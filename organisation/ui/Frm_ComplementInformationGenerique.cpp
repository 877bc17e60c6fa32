/*
 * Walks the user through a list of grids, one at a time, and stores the chosen option code both in
 * the grid's row of the data module's TBLGRILLE and in its TGrille object. The caller hands over
 * the grids and the option list before showing the dialog, because the show event resets the
 * position and displays the first grid. A choice in the combo box goes into a hidden line edit,
 * and the OK handler takes the code from there. Each accepted code moves the position on, until
 * the list ends and the dialog closes with its result.
 */
#include "organisation/ui/Frm_ComplementInformationGenerique.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"
#include "platform/TQuery.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char *const kComplementCirculaire = "https://www.enseignement.be/circulaires/9566";
const char *const kComplementAideObg = "https://aide.quio.example/carnet/changer-code-obg";

} // namespace

TFrmComplementInformationGenerique::TFrmComplementInformationGenerique(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmComplementInformationGenerique"));
    setWindowTitle(QStringLiteral("Codes d'options groupées manquants"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Code d'options groupées manquants"), this);
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    racine->addWidget(lblTitre);
    racine->addWidget(new QLabel(QStringLiteral("Les codes d'options groupées officiels sont obligatoires et doivent "
                                                "être renseignés pour les grilles concernées."),
                                 this));
    racine->addWidget(new QLabel(
        QStringLiteral("Veuillez choisir dans la liste déroulante le code d'option correspondant à votre grille :"),
        this));
    auto *lien = new QLabel(QStringLiteral("Les codes d'options sont founi dans la <a href=\"%1\">circulaire 9566 "
                                           "(2025 - 2026)</a>")
                                .arg(QLatin1String(kComplementCirculaire)),
                            this);
    lien->setObjectName(QStringLiteral("lblCirculaire"));
    lien->setOpenExternalLinks(true);
    racine->addWidget(lien);

    auto *form = new QFormLayout;
    lblAnnee = new QLabel(this);
    lblAnnee->setObjectName(QStringLiteral("lblAnnee"));
    form->addRow(QStringLiteral("Libellé de l'année:"), lblAnnee);
    lblCodes = new QLabel(this);
    lblCodes->setObjectName(QStringLiteral("lblCodes"));
    form->addRow(QStringLiteral("Code classe et code grille :"), lblCodes);
    lblLibelleOfficiel = new QLabel(this);
    lblLibelleOfficiel->setObjectName(QStringLiteral("lblLibelleOfficiel"));
    form->addRow(QStringLiteral("Libellé officiel de la grille :"), lblLibelleOfficiel);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMaxVisibleItems(16);
    form->addRow(QStringLiteral("Code de l'option groupée:"), ComboBox1);
    racine->addLayout(form);

    // Never shown: it carries the code from the combo box to btnOkClick. The length limit also
    // applies to text set by the program, so no more than four characters reach the check.
    edCodeOptionGroupee = new QLineEdit(this);
    edCodeOptionGroupee->setObjectName(QStringLiteral("edCodeOptionGroupee"));
    edCodeOptionGroupee->setMaxLength(4);
    edCodeOptionGroupee->hide();
    InstallKeyFilter(edCodeOptionGroupee, &FilterNumericKey);

    btnReferentielWBE = new QPushButton(QStringLiteral("Je ne trouve pas le bon code OBG dans cette liste. Que faire ?"),
                                        this);
    btnReferentielWBE->setObjectName(QStringLiteral("btnReferentielWBE"));
    btnReferentielWBE->setToolTip(QStringLiteral("Introduire un nouveau code OBG"));
    racine->addWidget(btnReferentielWBE);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Modifier"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    boutons->addWidget(btnOk);
    btnNo = new QPushButton(QStringLiteral("Annuler"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    boutons->addWidget(btnNo);
    racine->addLayout(boutons);

    // The activated signal fires for a choice made by the user, not when ShowCurrentGrid refills
    // the list or sets its index to -1, so a refill puts no code into the hidden field.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int i) { ComboBox1Change(i); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnNo, &QPushButton::clicked, this, [this] { btnNoClick(); });
    connect(btnReferentielWBE, &QPushButton::clicked, this, [this] { btnReferentielWBEClick(); });
}

// Showing the dialog restarts at the first grid, so SetGrilles and SetListeOption must already
// have been called.
void TFrmComplementInformationGenerique::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmComplementInformationGenerique::FormShow()
{
    setWindowTitle(QStringLiteral("Codes d'options groupées manquants"));
    m_index = 0;
    ShowCurrentGrid();
}

// Displays the grid at m_index and rebuilds the list of options for its class code. With an empty
// list of grids the position 0 is already out of range and the labels stay as they are. Without an
// option list the combo box is simply left empty.
void TFrmComplementInformationGenerique::ShowCurrentGrid()
{
    if (m_index < 0 || m_index >= m_grilles.size())
        return;
    TGrille *g = m_grilles[m_index];
    QString codeEtude = g->ClasseCode;
    lblAnnee->setText(GridCodeToYearLabel(codeEtude));
    lblCodes->setText(g->ClasseCode + QStringLiteral(" - ") + g->GrilleCode);
    lblLibelleOfficiel->setText(g->GetLibelleOfficiel());
    TOptionLines lignes;
    if (m_options) {
        m_options->FillByCodeEtude(codeEtude, lignes);
        // A class code the list does not know: the options of its level
        // and teaching type, where the school's organising body says so.
        if (lignes.isEmpty() && GlobalParams.TYPE_PO == 1) {
            codeEtude = StudyYearToGridCode(g->GetNiveau(), g->GetTypeEnseignement());
            m_options->FillByCodeEtude(codeEtude, lignes);
        }
    }
    // Sorted by label; the stable sort keeps options with equal labels in the order the option
    // list gave them.
    std::stable_sort(lignes.begin(), lignes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const QSignalBlocker bloque(ComboBox1);
    ComboBox1->clear();
    m_affichees.clear();
    // The combo box and m_affichees are filled in the same pass, so entry i of one is option i of
    // the other. ComboBox1Change depends on this.
    for (const auto &[libelle, option] : lignes) {
        ComboBox1->addItem(option->NUM_OPTION + QStringLiteral("  - ") + option->LIBELLE);
        m_affichees << option;
    }
    // Starts each grid with no choice and an empty code, so that the code of the previous grid
    // cannot be confirmed for this one by mistake.
    ComboBox1->setCurrentIndex(-1);
    edCodeOptionGroupee->clear();
}

// Takes the code from the option object rather than from the displayed text, which also contains
// the label. An index of -1 changes nothing.
void TFrmComplementInformationGenerique::ComboBox1Change(int index)
{
    if (index >= 0 && index < m_affichees.size())
        edCodeOptionGroupee->setText(m_affichees[index]->NUM_OPTION.trimmed());
}

// Checks the code, writes it, then moves to the next grid. ControleCodeOptionGrp returns the
// reason of a refusal, empty when the code is accepted; after a refusal the dialog stays on the
// same grid for another choice.
void TFrmComplementInformationGenerique::btnOkClick()
{
    if (m_index < 0 || m_index >= m_grilles.size())
        return;
    const QString code = edCodeOptionGroupee->text().trimmed();
    const QString refus = ControleCodeOptionGrp(code, true);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    TGrille *g = m_grilles[m_index];
    TQuery &t = DataModule1->TBLGRILLE;
    t.Open();
    t.First();
    if (t.Locate(QStringLiteral("CLASSE_CODE;GRILLE_CODE"), {g->ClasseCode, g->GrilleCode}, loCaseInsensitive)) {
        try {
            t.Edit();
            t.FieldByName(QStringLiteral("CODE_OPTION_GRP")).SetAsString(code);
            // Refused when another workstation changed the row meanwhile.
            t.Post();
        } catch (const Exception &) {
            // When Post fails the table is still in edit state, so the change is cancelled before
            // leaving it. If Edit itself failed, the table may still be browsing and there is
            // nothing to cancel.
            if (t.State() != TDataSetState::dsBrowse)
                t.Cancel();
            ShowError(QStringLiteral("Une erreur s'est produite pendant l'enregistrement du code d'option.\r\n"
                                     "Veuillez contacter votre support technique."));
            done(kResultatAbandon);
            return;
        }
        // Reached only after Post succeeded, so the object in memory does not take a code that the
        // table refused.
        g->SetCodeOptionGrp(code);
    }
    // With three grids the position goes 0, 1, 2; confirming the last makes it 3, which is the
    // size of the list, and the dialog ends with kResultatTermine.
    ++m_index;
    if (m_index >= m_grilles.size()) {
        done(kResultatTermine);
        return;
    }
    ShowCurrentGrid();
}

void TFrmComplementInformationGenerique::btnNoClick()
{
    done(kResultatAbandon);
}

void TFrmComplementInformationGenerique::btnReferentielWBEClick()
{
    QDesktopServices::openUrl(QUrl(QLatin1String(kComplementAideObg)));
}
