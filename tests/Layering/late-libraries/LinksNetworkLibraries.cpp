// A program that links the cloud client's network and realtime socket libraries directly: the build's check of
// what a program loads at start must refuse it.
#include <QNetworkAccessManager>
#include <QWebSocket>

int main()
{
    QNetworkAccessManager network;
    QWebSocket socket;
    return network.parent() || socket.parent() ? 1 : 0;
}
