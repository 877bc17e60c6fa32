/*
 * Lets the user pick a meal service from a drop-down list and keeps the number that belongs to the
 * entry. SetServices rebuilds m_choix and the list in the same order, so an index in one is valid
 * in the other. A change of selection goes through NumeroEntree into m_numero, which the caller
 * reads once the dialog is accepted.
 */
#include "meals/ui/Frm_NumService.h"

#include "meals/Class_RepasServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNumService::TFrmNumService(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNumService"));
    setWindowTitle(QStringLiteral("Veuillez sélectionner le numéro de service"));
    auto *layout = new QVBoxLayout(this);
    auto *ligne = new QHBoxLayout;
    auto *libelle = new QLabel(QStringLiteral("Service :"), this);
    libelle->setObjectName(QStringLiteral("lblService"));
    ligne->addWidget(libelle);
    cmbService = new QComboBox(this);
    cmbService->setObjectName(QStringLiteral("cmbService"));
    cmbService->setMinimumWidth(220);
    libelle->setBuddy(cmbService);
    ligne->addWidget(cmbService, 1);
    layout->addLayout(ligne);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    layout->addLayout(boutons);
    connect(btnValider, &QPushButton::clicked, this, &TFrmNumService::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmNumService::reject);
    connect(cmbService, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_numero = NumeroEntree(index); });
}

void TFrmNumService::SetServices(const QStringList &services)
{
    const TRepasServices lignes;
    m_choix = ChoixServicesDocument(lignes, services);
    m_numero = 0;
    // Adding the first item to an empty list already moves the current index, so signals are held
    // back for the whole refill; m_numero stays 0 until the user moves to another entry.
    const QSignalBlocker bloque(cmbService);
    cmbService->clear();
    for (const TChoixServiceRepas &c : std::as_const(m_choix))
        cmbService->addItem(c.Libelle, c.Numero);
    cmbService->setCurrentIndex(0);
}

int TFrmNumService::NumeroEntree(int index) const
{
    // An emptied list reports index -1, which gives 0 just as an index past the end does.
    return index >= 0 && index < m_choix.size() ? m_choix[index].Numero : 0;
}
