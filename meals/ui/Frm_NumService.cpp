#include "meals/ui/Frm_NumService.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TFrmNumService::TFrmNumService(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNumService"));
    setWindowTitle(QStringLiteral("Service"));
    auto *layout = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Veuillez sélectionner le numéro de service"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    layout->addWidget(titre);
    lstServices = new QListWidget(this);
    lstServices->setObjectName(QStringLiteral("lstServices"));
    layout->addWidget(lstServices);
    auto *boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->setObjectName(QStringLiteral("btnBoutons"));
    layout->addWidget(boutons);
    connect(boutons, &QDialogButtonBox::accepted, this, &TFrmNumService::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &TFrmNumService::reject);
    connect(lstServices, &QListWidget::itemDoubleClicked, this, &TFrmNumService::accept);
}

void TFrmNumService::SetServices(const QStringList &services)
{
    lstServices->clear();
    for (const QString &s : services)
    {
        auto *item = new QListWidgetItem(QStringLiteral("Service ") + s, lstServices);
        item->setData(Qt::UserRole, s.toInt());
    }
    if (lstServices->count() > 0)
        lstServices->setCurrentRow(0);
}

void TFrmNumService::accept()
{
    // Nothing chosen: the dialog stays open.
    QListWidgetItem *item = lstServices->currentItem();
    if (!item)
        return;
    m_numero = item->data(Qt::UserRole).toInt();
    QDialog::accept();
}
