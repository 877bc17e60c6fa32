/*
 * Gives the orders overview its kitchen documents by driving a TCommandesJour and the kiosk's
 * print routines, in preview. Prepare comes first: it empties the message and makes a new m_jour,
 * or leaves it null with a reason when there is no school year. LoadDayOrders then fills that
 * object and the print methods use it. They share m_message, which BorneCuisineDit shows after
 * each attempt if it isn't empty.
 */
#include "kiosks/mealkiosk/ui/BorneCuisine.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

TBorneCuisine::TBorneCuisine(TEcole *ecole) : m_ecole(ecole) {}

TBorneCuisine::~TBorneCuisine() = default;

void TBorneCuisine::Prepare()
{
    m_message.clear();
    m_jour.reset();
    if (!m_ecole) {
        m_message =
            QStringLiteral("Aucune année scolaire n'est ouverte : le document ne peut pas être imprimé.");
        return;
    }
    m_jour = std::make_unique<TCommandesJour>(*m_ecole);
    m_jour->ServiceCount = m_ecole->GetNbServicesRepas();
}

void TBorneCuisine::LoadDayOrders(int modele, int nbClassesService, int service, TDateTime jour)
{
    if (!m_jour)
        return;
    m_jour->NumeroDoc = modele;
    m_jour->ServiceCount = nbClassesService;
    m_service = service;
    try {
        // A failed read drops the whole object, so a half-built tree can't be printed. The print
        // methods then find m_jour null and show this message instead.
        m_jour->BuildDayOrderTree(service, jour);
    } catch (const Exception &e) {
        m_message = QStringLiteral("Les commandes du jour n'ont pas pu être lues : ") + e.Message();
        m_jour.reset();
    }
}

namespace {

// The overview shows what kept a document from its preview.
void BorneCuisineDit(const QString &message)
{
    if (!message.isEmpty())
        ShowWarning(message);
}

} // namespace

void TBorneCuisine::PrintDayOrder()
{
    if (m_jour) {
        try {
            PrintDayOrders(*m_jour, true, &m_message);
        } catch (const Exception &e) {
            m_message = e.Message();
        }
    }
    BorneCuisineDit(m_message);
}

void TBorneCuisine::PrintPreparationSheet(bool parTypeRepas)
{
    if (m_jour) {
        // Replaces the number LoadDayOrders set. PrintDayOrders reads it: 7 leaves the preparation
        // list's sort option off, 8 turns it on.
        m_jour->NumeroDoc = parTypeRepas ? 7 : 8;
        try {
            PrintDayOrders(*m_jour, true, &m_message);
        } catch (const Exception &e) {
            m_message = e.Message();
        }
    }
    BorneCuisineDit(m_message);
}

void TBorneCuisine::PrintDayOrderTimes(int service, TDateTime jour)
{
    if (m_jour) {
        m_jour->NumeroDoc = 10;
        m_jour->OrderListDate = jour;
        try {
            PrintOrdersByHour(*m_jour, service, true, &m_message);
        } catch (const Exception &e) {
            m_message = e.Message();
        }
    }
    BorneCuisineDit(m_message);
}

void InstallBorneCuisine()
{
    InstallBorneCuisine([]() -> TEcole * {
        TFrmMain *main = TFrmMain::Instance();
        return main ? main->Ecole() : nullptr;
    });
}

void InstallBorneCuisine(std::function<TEcole *()> ecole)
{
    // The year is asked for at each creation, not at installation. An empty function gives a null
    // year, which Prepare reports.
    SetFabriqueBorneCuisine(
        [ecole = std::move(ecole)] { return std::make_unique<TBorneCuisine>(ecole ? ecole() : nullptr); });
}
