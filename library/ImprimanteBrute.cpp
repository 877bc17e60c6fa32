/*
 * Sends bytes to a CUPS queue as one raw job and keeps a French sentence for the caller when that
 * fails. The steps have a fixed order: connect if a server was named, create the job, start its
 * single document, write, finish, and cancel the job if anything fails after its creation. The
 * error text is cleared at the start of each send, so it always speaks of the latest one.
 */
#include "library/ImprimanteBrute.h"

#include <cups/cups.h>

namespace {

QString BruteDerniereErreur()
{
    const char *texte = cupsLastErrorString();
    return texte ? QString::fromUtf8(texte) : QString();
}

QString BruteRefus(const QString &file, const QString &cause)
{
    return QStringLiteral("L'imprimante « %1 » n'a pas accepté les étiquettes : %2").arg(file, cause);
}

} // namespace

TImprimanteCups::TImprimanteCups(const QString &serveur) : m_serveur(serveur) {}

bool TImprimanteCups::SendDocument(const QString &file, const QString &nomDocument, const QByteArray &donnees)
{
    m_erreur.clear();
    http_t *http = CUPS_HTTP_DEFAULT;
    if (!m_serveur.isEmpty()) {
        const QByteArray hote = m_serveur.toUtf8();
        http = httpConnect2(hote.constData(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                            30000, nullptr);
        if (!http) {
            m_erreur = BruteRefus(
                file, QStringLiteral("le service d'impression « %1 » ne répond pas.").arg(m_serveur));
            return false;
        }
    }
    const QByteArray nom = file.toUtf8();
    const QByteArray titre = nomDocument.toUtf8();
    bool envoye = false;
    const int job = cupsCreateJob(http, nom.constData(), titre.constData(), 0, nullptr);
    if (job <= 0) {
        m_erreur = BruteRefus(file, BruteDerniereErreur());
    } else if (cupsStartDocument(http, nom.constData(), job, titre.constData(), CUPS_FORMAT_RAW, 1) !=
               HTTP_STATUS_CONTINUE) {
        // Read before the cancel, which is a request of its own and would replace the CUPS error
        // text.
        m_erreur = BruteRefus(file, BruteDerniereErreur());
        cupsCancelJob2(http, nom.constData(), job, 0);
    } else {
        const bool ecrit =
            cupsWriteRequestData(http, donnees.constData(), size_t(donnees.size())) == HTTP_STATUS_CONTINUE;
        // The document is closed whatever happened, so the job does not wait for ever.
        const ipp_status_t fin = cupsFinishDocument(http, nom.constData());
        // Statuses 0 to 2 pass, so a job whose attributes were ignored or substituted still counts
        // as sent.
        if (!ecrit || fin > IPP_STATUS_OK_CONFLICTING) {
            m_erreur = BruteRefus(file, BruteDerniereErreur());
            cupsCancelJob2(http, nom.constData(), job, 0);
        } else {
            envoye = true;
        }
    }
    // Only a connection opened above is closed; the default one belongs to CUPS.
    if (http != CUPS_HTTP_DEFAULT)
        httpClose(http);
    return envoye;
}
