#include "fees/ui/Frm_AssistantFrais.h"

#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/Class_TypeFrais.h"
#include "fees/OperationsCompte.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_Paiement.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFrmAssistantFrais::TFrmAssistantFrais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantFrais"));
    setWindowTitle(QStringLiteral("Ajout d'un nouveau frais"));
    auto *v = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Informations du type de frais"), this);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    v->addWidget(titre);
    v->addWidget(new QLabel(
        QStringLiteral("Cette étape vous permet de renseigner les informations concernant le type de frais"),
        this));
    auto *form = new QFormLayout;
    v->addLayout(form);
    edLibelle = new QLineEdit(this);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    edLibelle->setMaxLength(80);
    form->addRow(QStringLiteral("Libellé du type de frais :"), edLibelle);
    cmbTypeCompta = new QComboBox(this);
    cmbTypeCompta->setObjectName(QStringLiteral("cmbTypeCompta"));
    cmbTypeCompta->addItems(LibellesTypeComptabilisation);
    form->addRow(QStringLiteral("Type de comptabilisation :"), cmbTypeCompta);
    edMontant = new QLineEdit(this);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    // Digits and the comma only.
    edMontant->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edMontant));
    form->addRow(QStringLiteral("Montant du frais :"), edMontant);
    dtpDateFrais = new QDateEdit(this);
    dtpDateFrais->setObjectName(QStringLiteral("dtpDateFrais"));
    dtpDateFrais->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date du frais :"), dtpDateFrais);
    dtpDateEcheance = new QDateEdit(this);
    dtpDateEcheance->setObjectName(QStringLiteral("dtpDateEcheance"));
    dtpDateEcheance->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date échéance :"), dtpDateEcheance);
    cbFacultatif = new QCheckBox(this);
    cbFacultatif->setObjectName(QStringLiteral("cbFacultatif"));
    form->addRow(QStringLiteral("Frais facultatif :"), cbFacultatif);
    auto *h = new QHBoxLayout;
    h->addStretch();
    btnTerminer = new QPushButton(QStringLiteral("Terminer"), this);
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    h->addWidget(btnTerminer);
    h->addWidget(btnAnnuler);
    v->addLayout(h);
    connect(btnTerminer, &QPushButton::clicked, this, &TFrmAssistantFrais::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAssistantFrais::Init(TEcole *ecole, TFrais *frais, TEleve *eleve, int)
{
    m_ecole = ecole;
    m_frais = frais;
    m_eleve = eleve;
    const QDate aujourdhui = Clock::Today().ToDate();
    if (frais) {
        edLibelle->setText(frais->LIBELLE);
        cmbTypeCompta->setCurrentIndex(frais->TYPE_COMPTABILISATION == kComptabilisationCaution ? 1 : 0);
        edMontant->setText(FormatMontantCourt(frais->MONTANT));
        dtpDateFrais->setDate(frais->DATE_FRAIS.IsZero() ? aujourdhui : frais->DATE_FRAIS.ToDate());
        dtpDateEcheance->setDate(frais->DATE_ECHEANCE.IsZero() ? aujourdhui : frais->DATE_ECHEANCE.ToDate());
        cbFacultatif->setChecked(frais->FLG_FALCULTATIF);
    } else {
        cmbTypeCompta->setCurrentIndex(0);
        dtpDateFrais->setDate(aujourdhui);
        dtpDateEcheance->setDate(aujourdhui);
    }
}

void TFrmAssistantFrais::accept()
{
    if (!m_ecole)
        return;
    TSaisieFraisSimple s;
    s.Libelle = edLibelle->text();
    s.TypeComptabilisation = cmbTypeCompta->currentIndex() < 0 ? 0 : cmbTypeCompta->currentIndex();
    if (!edMontant->text().trimmed().isEmpty() && !LitMontantSaisi(edMontant->text(), s.Montant)) {
        ShowWarning(kMontantInvalide);
        edMontant->setFocus();
        return;
    }
    s.DateFrais = TDateTime::FromDate(dtpDateFrais->date());
    s.DateEcheance = TDateTime::FromDate(dtpDateEcheance->date());
    s.Facultatif = cbFacultatif->isChecked();
    if (const QString refus = RefusFraisSimple(*m_ecole, s); !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    try {
        m_enregistre = EnregistreFraisSimple(*m_ecole, m_eleve ? m_eleve->ELEVE_ID : 0, m_frais, s);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!m_enregistre)
        return;
    if (Compte && m_eleve)
        Compte->FraisCourant = m_enregistre;
    QDialog::accept();
}
