/*
 * Reads a Belgian identity card through the communication library and tells the user what stands
 * in the way. The library handle is bound by the first Disponible call and the other calls pass it
 * on, so Disponible has to come first. VerifieLecteurEid keeps that order, then checks software,
 * reader and card, stopping at the first that is lacking.
 */
#include "students/LecteurEid.h"

#include "core/CommLibrary.h"
#include "core/base/Messages.h"

#include <QFile>
#include <QTemporaryDir>

TLecteurEid::~TLecteurEid() = default;

namespace {

class TLecteurEidComm final : public TLecteurEid
{
public:
    // Bound at the first use: opening the wizard does not load the library
    // (nor tell of its absence) when no card is read.
    bool Disponible() override
    {
        if (!m_lie) {
            // Set before the load is tried: a failed load is remembered too and not tried again at
            // the next call.
            m_lie = true;
            m_handle = LoadCommLibrary();
        }
        return m_handle != nullptr;
    }

    bool IsSoftwareEidInstalled() override { return IsEidSoftwareInstalledViaComm(m_handle); }
    bool IsReaderConnected() override { return IsEidReaderConnectedViaComm(m_handle); }
    bool IsCardInserted() override { return IsEidCardInsertedViaComm(m_handle); }

    bool ReadCard(QStringList &record, bool withPhoto) override
    {
        TInfoCarteIdentite info;
        if (withPhoto) {
            // A folder of this process only: another session's card photo can
            // neither be read nor replace ours.
            if (!m_dossierPhoto)
                m_dossierPhoto = std::make_unique<QTemporaryDir>();
            if (!m_dossierPhoto->isValid())
                return false;
            info.FichierPhoto = m_dossierPhoto->filePath(QStringLiteral("photo-carte.jpg"));
            // The name is the same for each card: a photo left from the previous one would pass
            // the existence test below.
            QFile::remove(info.FichierPhoto);
        }
        // Zero means success; on failure the caller's record is left untouched.
        if (GetEidCardInfoViaComm(m_handle, info, withPhoto) != 0)
            return false;
        // A card read without its photo still succeeds, with an empty last text instead of a path
        // to nothing.
        if (withPhoto && !QFile::exists(info.FichierPhoto))
            info.FichierPhoto.clear();
        record = QStringList{info.Nom,         info.Prenoms,   info.Nationalite, info.NumeroNational,
                             info.LieuNaissance, info.DateNaissance, info.Sexe,    info.RueNumero,
                             info.CodePostal,  info.Commune,   info.FinValidite, withPhoto ? info.FichierPhoto
                                                                                             : QString()};
        return true;
    }

private:
    bool m_lie = false;
    QLibrary *m_handle = nullptr;
    // Outlives ReadCard, so the path handed out in the record stays usable; the folder goes with
    // this object.
    std::unique_ptr<QTemporaryDir> m_dossierPhoto;
};

} // namespace

TLecteurEid *LecteurEidCommLibrary()
{
    // Bound once, kept until the program ends: the checks before each card
    // then cost no loading.
    static TLecteurEidComm lecteur;
    return &lecteur;
}

bool VerifieLecteurEid(TLecteurEid *lecteur)
{
    if (!lecteur || !lecteur->Disponible())
        return false;
    if (!lecteur->IsSoftwareEidInstalled()) {
        ShowWarning(QStringLiteral("Le logiciel eID d'identité électronique ne semble pas installé sur votre PC.") +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Veuillez installer ou mettre à jour votre logiciel via l'adresse "
                                   "https://eid.belgium.be"));
        return false;
    }
    if (!lecteur->IsReaderConnected()) {
        ShowWarning(QStringLiteral("Veuillez connecter votre lecteur de carte à l'ordinateur."));
        return false;
    }
    if (!lecteur->IsCardInserted()) {
        ShowWarning(QStringLiteral("Veuillez insérer la carte d'identité dans le lecteur."));
        return false;
    }
    return true;
}
