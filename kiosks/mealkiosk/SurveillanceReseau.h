#pragma once

#include "core/base/TDateTime.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The question the network watch asks: does the database server answer?
// The answer comes later, through `reponse`, so that the kiosk's window is
// never held while a lost server keeps it waiting.
class TSondeServeur
{
public:
    virtual ~TSondeServeur();
    virtual void Ping(std::function<void(bool)> reponse) = 0;
};

// The program's data module asked with a short delay.
class TSondeDataModule final : public TSondeServeur
{
public:
    explicit TSondeDataModule(int delaiMs = 1500) : m_delaiMs(delaiMs) {}
    void Ping(std::function<void(bool)> reponse) override;

private:
    int m_delaiMs;
    QObject m_contexte; // the answers die with the probe
};

// "Heure de la perte :" and "Nombre de tentative :": the value labels' texts
// before a loss.
extern const QString kReseauReposHeure;
extern const QString kReseauReposTentatives;

// The meal kiosk's network watch: the loss time and the failed checks since.
// An offline kiosk serves from its cache by design: it is never watched.
class TSurveillanceReseau
{
public:
    TSurveillanceReseau();
    ~TSurveillanceReseau();
    TSurveillanceReseau(const TSurveillanceReseau &) = delete;
    TSurveillanceReseau &operator=(const TSurveillanceReseau &) = delete;

    // None: nothing is asked (a kiosk without its window).
    void SetSonde(TSondeServeur *sonde) { m_sonde = sonde; }
    // A tick of TimerReseau: one question unless the last one is still out,
    // so that ticks never pile up behind a slow answer. Offline the watch
    // forgets any loss and asks nothing. True when a question went out.
    bool Tick(bool offline);
    // The probe's answer (also the tests' way in).
    void Reponse(bool ok);
    // The kiosk went offline: the loss is no longer the watch's to show.
    void Oublie();

    bool Perdu() const { return m_perte.has_value(); }
    std::optional<TDateTime> HeurePerte() const { return m_perte; }
    int Tentatives() const { return m_tentatives; }
    bool QuestionEnCours() const { return m_enCours; }
    // The value labels: the resting texts, or the loss time ("HH:mm:ss") and the count.
    QString TexteHeurePerte() const;
    QString TexteTentatives() const;

    // Called after every change of Perdu(), HeurePerte() or Tentatives().
    std::function<void()> OnChange;

private:
    void Change();

    TSondeServeur *m_sonde = nullptr;
    std::optional<TDateTime> m_perte;
    int m_tentatives = 0;
    bool m_enCours = false;
    // The probe's answers come back through a weak copy: none after the watch is gone.
    std::shared_ptr<TSurveillanceReseau *> m_vie;
};
