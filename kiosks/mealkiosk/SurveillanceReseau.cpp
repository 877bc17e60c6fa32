/*
 * Asks whether the database server still answers, one question at a time, and turns the answers
 * into a loss time and a count of failed checks. Tick sends the question, Reponse takes the answer
 * whenever it comes, and the label texts read the state it leaves. Going offline drops a loss
 * being shown.
 */
#include "kiosks/mealkiosk/SurveillanceReseau.h"

#include "core/Database.h"
#include "core/base/Clock.h"

#include <QDateTime>

const QString kReseauReposHeure = QStringLiteral("Heure de la perte :");
const QString kReseauReposTentatives = QStringLiteral("Nombre de tentative :");

TSondeServeur::~TSondeServeur() = default;

void TSondeDataModule::Ping(std::function<void(bool)> reponse)
{
    if (!DataModule1) {
        reponse(false);
        return;
    }
    DataModule1->PingServerAsync(&m_contexte, std::move(reponse), m_delaiMs);
}

TSurveillanceReseau::TSurveillanceReseau() : m_vie(std::make_shared<TSurveillanceReseau *>(this)) {}

TSurveillanceReseau::~TSurveillanceReseau() = default;

bool TSurveillanceReseau::Tick(bool offline)
{
    if (offline) {
        Oublie();
        return false;
    }
    if (!m_sonde || m_enCours)
        return false;
    // Set before Ping because the answer may come during the call, as it does from
    // TSondeDataModule without a data module; Reponse must be the one to clear it last.
    m_enCours = true;
    std::weak_ptr<TSurveillanceReseau *> vie = m_vie;
    m_sonde->Ping([vie](bool ok) {
        if (const auto moi = vie.lock())
            (*moi)->Reponse(ok);
    });
    return true;
}

void TSurveillanceReseau::Reponse(bool ok)
{
    m_enCours = false;
    if (ok) {
        if (!m_perte)
            return;
        // Back: the next loss is a new one, with its own time and count.
        m_perte.reset();
        m_tentatives = 0;
    } else if (!m_perte) {
        // The first failure only dates the loss: three failures in a row give a count of 2.
        m_perte = Clock::Now();
        m_tentatives = 0;
    } else {
        ++m_tentatives;
    }
    Change();
}

void TSurveillanceReseau::Oublie()
{
    if (!m_perte)
        return;
    m_perte.reset();
    m_tentatives = 0;
    Change();
}

QString TSurveillanceReseau::TexteHeurePerte() const
{
    return m_perte ? m_perte->ToDateTime().toString(QStringLiteral("HH:mm:ss")) : kReseauReposHeure;
}

QString TSurveillanceReseau::TexteTentatives() const
{
    return m_perte ? QString::number(m_tentatives) : kReseauReposTentatives;
}

void TSurveillanceReseau::Change()
{
    if (OnChange)
        OnChange();
}
